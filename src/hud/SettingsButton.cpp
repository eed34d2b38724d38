/*
 * Shared wiring of the settings buttons: a tap plays the click sound and runs the derived onClick,
 * and a settings change runs the derived onSettingsChanged. The second link lives from start to
 * onDestroy.
 */
#include "hud/SettingsButton.h"

#include "app/MainGame.h"
#include "util/SoundManager.h"

using velmora::system::MainGame;

SettingsButton::SettingsButton(std::string name) : engine::Button(std::move(name)) {
    // The lambda runs on a later tap, so the virtual call reaches the derived class although it is
    // connected in the base constructor.
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] {
        if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
        onClick();
    });
}

SettingsButton::~SettingsButton() = default;

void SettingsButton::start() {
    engine::Button::start();
    onSettingsChanged();
    subscribeToEvents(true);
}

void SettingsButton::onDestroy() {
    subscribeToEvents(false);
    engine::Button::onDestroy();
}

void SettingsButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    if (!subscribe) {
        _settingsConnection = engine::ScopedConnection();
        _subscribedToEvents = false;
        return;
    }
    MainGame* game = MainGame::instance();
    // The flag stays false here, so a later call can still subscribe.
    if (game == nullptr) return;
    _settingsConnection = engine::ScopedConnection(game->settingsContext().SettingsChangedEvent,
                                                   [this] { onSettingsChanged(); });
    _subscribedToEvents = true;
}
