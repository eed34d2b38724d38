/*
 * A tap flips the sound setting and draws nothing itself; the icon and the off text follow in
 * onSettingsChanged.
 */
#include "hud/SettingsSoundButton.h"

#include "app/MainGame.h"
#include "engine/widgets/Image.h"

using velmora::system::MainGame;

SettingsSoundButton::SettingsSoundButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsSoundButton::onClick() {
    if (MainGame* game = MainGame::instance()) game->settingsContext().setSfx(!game->settingsContext().sfx());
}

void SettingsSoundButton::onSettingsChanged() {
    const MainGame* game = MainGame::instance();
    // With no game the button shows sound as on.
    const bool on = game == nullptr || game->settingsContext().sfx();
    if (soundImage != nullptr) soundImage->setSprite(on ? onSprite : offSprite);
    if (offText != nullptr) offText->setActive(!on);
}
