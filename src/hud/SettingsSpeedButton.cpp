/*
 * Switches the draw speed between two values on a tap and shows the current one as a word, redrawn
 * through onSettingsChanged.
 */
#include "hud/SettingsSpeedButton.h"

#include "app/MainGame.h"
#include "engine/widgets/Label.h"

using velmora::system::GameSpeeds;
using velmora::system::MainGame;

SettingsSpeedButton::SettingsSpeedButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsSpeedButton::onClick() {
    MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    auto& settings = game->settingsContext();
    // A speed other than FAST goes to FAST, so the first tap from such a value speeds the game up.
    settings.setGameSpeed(settings.gameSpeed() == GameSpeeds::FAST ? GameSpeeds::NORMAL : GameSpeeds::FAST);
}

void SettingsSpeedButton::onSettingsChanged() {
    const MainGame* game = MainGame::instance();
    const bool fast = game != nullptr && game->settingsContext().gameSpeed() == GameSpeeds::FAST;
    if (statusText != nullptr) statusText->setText(fast ? "Fast" : "Normal");
}
