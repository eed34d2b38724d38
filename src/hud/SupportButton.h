#pragma once

#include "hud/SettingsButton.h"

#include <string>

// Opens the support centre on its home page.
class SupportButton : public SettingsButton {
public:
    explicit SupportButton(std::string name = "SupportButton");

    void onClick() override;
};
