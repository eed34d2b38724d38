/*
 * A settings button that shows its setting as text, in a label supplied from outside.
 */
#pragma once

#include "hud/SettingsButton.h"

#include <string>

namespace engine {
class Label;
}

// The ball-draw speed: "Normal" or "Fast".
class SettingsSpeedButton : public SettingsButton {
public:
    explicit SettingsSpeedButton(std::string name = "SettingsSpeedButton");

    // Set by the popup's prefab builder; while null, the text is not updated.
    engine::Label* statusText = nullptr;

    void onClick() override;
    void onSettingsChanged() override;
};
