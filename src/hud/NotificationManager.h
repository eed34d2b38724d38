#pragma once

#include "app/GameState.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "hud/INotification.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Canvas;
}
class AchievementNotification;
class DailyGoalContext;
class GoalNotification;
enum class KenoGameState : int;

// Slide-in notices (a badge earned, a daily goal ready) shown one at a time, only while nothing
// else wants the player: no popup up, and the table neither paying a win nor running a bonus game.
// It also asks the server for broadcast gifts when the player comes back to the lobby or to the app.
// A scene object of the application root; it works only through the events it follows.
class NotificationManager : public engine::Object {
public:
    enum NotifFlags : int {
        NONE = 0,
        BROADCAST = 1,
        ACHIEVEMENTS = 2,
        NEW_LOCATION = 4,
    };
    using NotificationType = ::NotificationType;

    // Above the bars and the bonus games, below every popup.
    static constexpr int kSortingOrder = 180;
    static constexpr float kPopupClosedDelay = 0.5f;
    static constexpr float kBackToLobbyDelay = 0.5f;

    explicit NotificationManager(std::string name = "NotificationManager");
    ~NotificationManager() override;

    static NotificationManager* instance() { return _instance; }

    // A notice has slid in (for the autoplay summary and the events log).
    engine::Event<const INotification&> NotificationShownEvent;

    int notifFlags() const { return _notifFlags; }
    std::size_t queuedCount() const { return _queue.size(); }
    bool showingSlider() const { return _showingSlider; }
    // The notice on screen, or null.
    INotification* showingNotification() const;

    void start() override;
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

private:
    struct Queued {
        engine::Ref<engine::Object> object;
        INotification* notice = nullptr;
    };

    void subscribeToEvents(bool subscribe);
    void subscribeToKenoEvents();
    void onStateChanged(velmora::system::GameState oldState, velmora::system::GameState newState);
    void onKenoStateChanged(KenoGameState state);
    void onPopupOpened(int popupId);
    void onLevelUp(int level);
    void onAchievementLevelUp(const LocationContext& location, const AchievementContext& achievement);
    void onDailyGoalIncremented(DailyGoalContext& goal);

    void enqueue(std::unique_ptr<engine::Object> object, INotification* notice);
    void processSliderNotifications(float delay);
    void showNextSlider();
    void notifComplete();
    void processPopupNotifications();
    void setFlag(NotifFlags flag) { _notifFlags |= flag; }
    void clearFlag(NotifFlags flag) { _notifFlags &= ~flag; }
    bool hasFlag(NotifFlags flag) const { return (_notifFlags & flag) != 0; }
    static bool postLoginComplete();

    engine::Canvas* _canvas = nullptr;
    std::vector<Queued> _queue;
    int _notifFlags = NONE;
    bool _subscribedToEvents = false;
    bool _subscribedToKenoEvents = false;
    bool _showingSlider = false;
    std::optional<LocationContext> _levelUpLocation;
    std::optional<LocationContext> _achievementLevelUpLocation;
    std::optional<AchievementContext> _achievementLevelUpContext;
    std::vector<engine::ScopedConnection> _connections;
    engine::ScopedConnection _kenoConnection;

    static NotificationManager* _instance;
};
