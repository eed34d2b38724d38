// The autoplay bot and the slide-in notices: it does not wait for them (a notice leaves by itself,
// and at once when the bot touches the screen); it only notes what it saw and when.
#include "bot/AutoplayBot.h"

#include "app/MainGame.h"
#include "engine/World.h"
#include "hud/NotificationManager.h"
#include "keno/KenoGame.h"

#include <cmath>

void AutoplayBot::connectNotifications() {
    NotificationManager* manager = NotificationManager::instance();
    if (manager == nullptr || _connectedNotifications.get() == manager) return;
    _connectedNotifications = manager->ref();
    _notificationConnection =
        engine::ScopedConnection(manager->NotificationShownEvent, [this](const INotification& notice) {
            const velmora::system::MainGame* game = velmora::system::MainGame::instance();
            const KenoGame* table = KenoGame::instance();
            const bool atTable =
                game != nullptr && game->state() == velmora::system::GameState::IN_GAME && table != nullptr;
            _notifications.push_back({{"type", ::toString(notice.GetNotificationType())},
                                      {"text", notice.notificationText()},
                                      {"shownAt", std::round(_world.time().time * 1000.0) / 1000.0},
                                      {"tableState", atTable ? ::toString(table->state()) : ""}});
        });
}

void AutoplayBot::writeNotificationsSummary(engine::Json& summary) const {
    summary["notifications"] = _notifications;
}
