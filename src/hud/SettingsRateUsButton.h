#pragma once

#include "hud/SettingsButton.h"

#include <string>

// Opens the rating prompt on its rate-us page.
class SettingsRateUsButton : public SettingsButton {
public:
    explicit SettingsRateUsButton(std::string name = "SettingsRateUsButton");

    void onClick() override;
};
