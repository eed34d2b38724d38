#include "hud/HelpButton.h"

#include "engine/Log.h"
#include "ui/PopupManager.h"

using velmora::system::Popup;
using velmora::system::PopupId;
using velmora::system::PopupManager;

HelpButton::HelpButton(std::string name) : engine::Button(std::move(name)) {}

void HelpButton::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void HelpButton::onClick() {
    PopupManager* popups = PopupManager::instance();
    if (popups == nullptr) {
        engine::Log::warn("settings not opened: there is no popup manager");
        return;
    }
    popups->openPopup<Popup>(PopupId::SETTINGS);
}
