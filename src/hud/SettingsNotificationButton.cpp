/*
 * Flips the push opt-out, saves it, redraws the button and then tells the server. The local choice
 * does not wait for the server's answer: a failed send is logged and the saved value stays.
 */
#include "hud/SettingsNotificationButton.h"

#include "app/MainGame.h"
#include "engine/widgets/Image.h"
#include "online/VelmoraWebServices.h"
#include "util/Utils.h"

using velmora::system::MainGame;

SettingsNotificationButton::SettingsNotificationButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsNotificationButton::onClick() {
    MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    // The stored value is an opt-out, so true means messages are off.
    game->pushNotificationsContext().opt_out = !game->pushNotificationsContext().opt_out;
    game->savePushNotificationSettings();
    // Must follow the flip, since it reads opt_out again to pick the picture.
    onSettingsChanged();
    // Without this the server would keep queueing messages for a player who switched them off.
    VelmoraWebServices::instance()->sendAccountUpdateMessage(
        [] { Utils::log("push setting sent to the server"); },
        [](const std::string& code, const std::string& error) {
            Utils::log("push setting not sent: {} {}", code, error);
        },
        true);
}

void SettingsNotificationButton::onSettingsChanged() {
    MainGame* game = MainGame::instance();
    // With no game the button shows messages as on.
    const bool off = game != nullptr && game->pushNotificationsContext().opt_out;
    if (notifImage != nullptr) notifImage->setSprite(off ? offSprite : onSprite);
    if (offText != nullptr) offText->setActive(off);
}
