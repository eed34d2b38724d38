#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {
class Image;
}

// A decorative icon of the loading screen: at its moment it switches its picture to the highlight
// material and pops its number in.
class LoadingProgressIcon : public engine::Object {
public:
    static constexpr float kPopSeconds = 1.0f;
    static constexpr float kPopStartScale = 1.5f;

    explicit LoadingProgressIcon(std::string name = "LoadingProgressIcon");

    // Layout references (set by the layout that places the icon).
    engine::Image* iconImage = nullptr;
    // Material name the icon switches to when it shows.
    std::string iconMaterial;
    engine::Object* numberText = nullptr;

    // Switches the icon to iconMaterial, shows the number and scales it from 1.5 times its size to
    // its size over a second with an elastic ease.
    void show();

private:
    // Captured at the first show, so a second show during the pop does not grow the number.
    engine::Vec3 _restingScale{1, 1, 1};
    bool _restingScaleKnown = false;
};
