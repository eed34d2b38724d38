/*
 * A tap on this settings button hands over to the how-to-play popup.
 */
#include "hud/SettingsHowToPlayButton.h"

#include "hud/HowToPlayPopup.h"

SettingsHowToPlayButton::SettingsHowToPlayButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsHowToPlayButton::onClick() {
    HowToPlayPopup::open();
}
