/*
 * A tap opens the rating popup; no setting is read or changed here.
 */
#include "hud/SettingsRateUsButton.h"

#include "online/RaterPopup.h"

SettingsRateUsButton::SettingsRateUsButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsRateUsButton::onClick() {
    RaterPopup::open(true);
}
