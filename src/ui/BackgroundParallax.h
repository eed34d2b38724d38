#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "ui/ParallaxItem.h"

#include <string>
#include <vector>

namespace engine {
class ScrollView;
}

// Moves background layers at their own pace as a scroll view scrolls, for depth.
class BackgroundParallax : public engine::Object {
public:
    explicit BackgroundParallax(std::string name = "BackgroundParallax");

    std::vector<ParallaxItem> items;
    // Followed from start() on.
    engine::ScrollView* scrollRect = nullptr;
    bool flipped = false;

    void tryDoParallax();

    void start() override;
    void onDestroy() override;

private:
    engine::ScopedConnection _valueChanged;
};
