/*
 * Connects the button's own click event on awake, so that a tap opens the settings popup.
 */
#include "hud/HelpButton.h"

#include "hud/SettingsPopup.h"

HelpButton::HelpButton(std::string name) : engine::Button(std::move(name)) {}

void HelpButton::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void HelpButton::onClick() {
    SettingsPopup::open();
}
