/*
 * A settings button without a setting to show, so it keeps the base class's empty
 * onSettingsChanged.
 */
#pragma once

#include "hud/SettingsButton.h"

#include <string>

// Opens the how-to-play pages.
class SettingsHowToPlayButton : public SettingsButton {
public:
    explicit SettingsHowToPlayButton(std::string name = "SettingsHowToPlayButton");

    void onClick() override;
};
