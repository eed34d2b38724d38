#pragma once

#include "engine/Object.h"
#include "engine/Ref.h"

#include <string>

namespace engine {
class Animator;
}

// Switches its animator on after a random delay so that rows of identical idle animations do not
// move in lockstep. The animator is disabled in the layout.
class DelayedStart : public engine::Object {
public:
    explicit DelayedStart(std::string name = "DelayedStart");

    engine::Ref<engine::Animator> animator;
    float delayMaxSeconds = 1;

    void awake() override;
    void onDestroy() override;
};
