/*
 * Supplies only the tap action; the rest of its behaviour comes from SettingsButton.
 */
#include "hud/SupportButton.h"

#include "online/SupportCenterPopup.h"

SupportButton::SupportButton(std::string name) : SettingsButton(std::move(name)) {}

void SupportButton::onClick() {
    SupportCenterPopup::open(SupportCenterPopup::SupportPage::HOME, nullptr);
}
