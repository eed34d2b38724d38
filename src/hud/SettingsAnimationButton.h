#pragma once

#include "hud/SettingsButton.h"

#include <string>

namespace engine {
class Label;
}

// The ball animation style; each tap moves to the next style, after the last back to the default.
class SettingsAnimationButton : public SettingsButton {
public:
    explicit SettingsAnimationButton(std::string name = "SettingsAnimationButton");

    engine::Label* statusText = nullptr;

    void onClick() override;
    void onSettingsChanged() override;
};
