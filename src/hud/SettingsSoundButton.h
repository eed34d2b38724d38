#pragma once

#include "hud/SettingsButton.h"

#include <string>

namespace engine {
class Image;
}

// Sound effects on or off; off mutes every game sound at once.
class SettingsSoundButton : public SettingsButton {
public:
    explicit SettingsSoundButton(std::string name = "SettingsSoundButton");

    engine::Image* soundImage = nullptr;
    // Shown while sound effects are off.
    engine::Object* offText = nullptr;
    std::string onSprite;
    std::string offSprite;

    void onClick() override;
    void onSettingsChanged() override;
};
