/*
 * Decides when notices may appear. A queue holds slide-in notices that are shown one at a time,
 * while a set of flags is worked off separately by processPopupNotifications(). Handlers for
 * profile, goal, popup, table and game-state events feed one or the other and ask for processing.
 * showNextSlider() holds the conditions for showing, so a notice that has to wait stays queued
 * until a later event asks again. start() makes the connections, and _queue and _showingSlider
 * have to change together.
 */
#include "hud/NotificationManager.h"

#include "app/MainGame.h"
#include "app/PostLoginManager.h"
#include "engine/Tween.h"
#include "engine/widgets/Canvas.h"
#include "goals/DailyGoalContext.h"
#include "goals/DailyGoalManager.h"
#include "hud/AchievementNotification.h"
#include "hud/GoalNotification.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "locations/BadgeColor.h"
#include "profile/UserInfo.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"
#include "util/EventsLog.h"
#include "util/Utils.h"

#include <utility>

using velmora::data::UserInfo;
using velmora::system::GameState;
using velmora::system::MainGame;
using velmora::system::PopupId;
using velmora::system::PopupManager;
using velmora::system::PostLoginManager;

NotificationManager* NotificationManager::_instance = nullptr;

NotificationManager::NotificationManager(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
    _canvas = addChild<engine::Canvas>("NotificationCanvas");
    _canvas->setSortingOrder(kSortingOrder);
}

NotificationManager::~NotificationManager() {
    // Another manager may have taken the slot since, and its pointer must survive the end of this
    // one.
    if (_instance == this) _instance = nullptr;
}

void NotificationManager::start() {
    subscribeToEvents(true);
}

void NotificationManager::onDestroy() {
    subscribeToEvents(false);
    if (_instance == this) _instance = nullptr;
}

void NotificationManager::subscribeToEvents(bool subscribe) {
    // A repeated call changes nothing, so no handler is connected twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _connections.clear();
        // The table's connection is kept apart because it is made later, on entering a game;
        // clearing its flag lets a later visit connect again.
        _kenoConnection.disconnect();
        _subscribedToKenoEvents = false;
        return;
    }
    // Connected only if the object exists at this moment, so MainGame and PopupManager have to be
    // created before start() for their events to be heard.
    if (MainGame* game = MainGame::instance()) {
        _connections.emplace_back(game->StateChangedEvent, [this](GameState oldState, GameState newState) {
            onStateChanged(oldState, newState);
        });
    }
    if (PopupManager* popups = PopupManager::instance()) {
        _connections.emplace_back(popups->PopupOpenedEvent, [this](int id) { onPopupOpened(id); });
        _connections.emplace_back(popups->PopupClosedEvent,
                                  [this](int) { processSliderNotifications(kPopupClosedDelay); });
    }
    UserInfo* user = UserInfo::instance();
    _connections.emplace_back(user->LevelUpEvent, [this](int level) { onLevelUp(level); });
    _connections.emplace_back(user->AchievementLevelUpEvent,
                              [this](const LocationContext& location, const AchievementContext& achievement) {
                                  onAchievementLevelUp(location, achievement);
                              });
    // Silent while the start-up chain runs; what came in meanwhile shows once it is over.
    _connections.emplace_back(PostLoginManager::instance()->StateChangedEvent,
                              [this](PostLoginManager::State state) {
                                  if (state == PostLoginManager::State::COMPLETE)
                                      processSliderNotifications(0);
                              });
    _connections.emplace_back(DailyGoalManager::instance()->DailyGoalIncrementedEvent,
                              [this](DailyGoalContext& goal) { onDailyGoalIncremented(goal); });
}

void NotificationManager::subscribeToKenoEvents() {
    if (_subscribedToKenoEvents) return;
    KenoGame* table = KenoGame::instance();
    // With no table yet the flag stays false, and the next change to IN_GAME tries again.
    if (table == nullptr) return;
    _subscribedToKenoEvents = true;
    _kenoConnection = engine::ScopedConnection(table->KenoGameStateChangedEvent,
                                               [this](KenoGameState state) { onKenoStateChanged(state); });
}

bool NotificationManager::postLoginComplete() {
    return PostLoginManager::instance()->Complete();
}

// --- triggers --------------------------------------------------------------------------------------

void NotificationManager::onStateChanged(GameState oldState, GameState newState) {
    if (newState == GameState::IN_GAME) {
        // The table's own triggers are wanted from the first visit on, whatever the start-up chain does.
        subscribeToKenoEvents();
        if (postLoginComplete()) processPopupNotifications();
        return;
    }
    // The first arrival from NONE is left out, as is any arrival before the start-up chain is
    // complete. A return from a game also gives waiting slide-ins their turn, after
    // kBackToLobbyDelay.
    if (newState != GameState::MAIN_LOBBY || oldState == GameState::NONE || !postLoginComplete()) return;
    if (oldState == GameState::IN_GAME) processSliderNotifications(kBackToLobbyDelay);
    setFlag(BROADCAST);
    processPopupNotifications();
}

// Acts on resume only, for a logged-in player in the main lobby, and treats it like a return to
// the lobby: the broadcast check is due again.
void NotificationManager::onApplicationPause(bool paused) {
    if (paused) return;
    const MainGame* game = MainGame::instance();
    if (!UserInfo::instance()->loggedIn() || game == nullptr || game->state() != GameState::MAIN_LOBBY)
        return;
    setFlag(BROADCAST);
    processPopupNotifications();
}

void NotificationManager::onKenoStateChanged(KenoGameState state) {
    switch (state) {
        case KenoGameState::PICKING_NUMBERS:
        case KenoGameState::PLAYING: processSliderNotifications(0); break;
        case KenoGameState::CHECK_MINI_GAME:
        case KenoGameState::AWARD_WINNINGS: {
            // A notice that came in during the draw leaves the screen to the bonus game or the big-win
            // overlay; a small win only changes the panel under the board and leaves it be.
            const KenoGame* table = KenoGame::instance();
            const bool presenting =
                table != nullptr &&
                (state == KenoGameState::CHECK_MINI_GAME
                     ? table->wonMiniGame()
                     : KenoPayouts::isBigWin(table->currentPayout(), table->currentBetAmount()));
            if (!presenting) break;
            // Only a slide-in notice is hidden here. showNextSlider() starts nothing in these two
            // states, so the notices behind it wait.
            if (auto* showing = dynamic_cast<SlideInNotification*>(showingNotification())) showing->hide(0);
            break;
        }
        default: break;
    }
}

// Once its popup is open a flag has nothing left to announce, so it is dropped before the next
// pass of processPopupNotifications().
void NotificationManager::onPopupOpened(int popupId) {
    switch (static_cast<PopupId>(popupId)) {
        case PopupId::ACHIEVEMENTS: clearFlag(ACHIEVEMENTS); break;
        case PopupId::BROADCAST: clearFlag(BROADCAST); break;
        case PopupId::SUPPORT_CENTER: UserInfo::instance()->checkBroadcasts(nullptr); break;
        default: break;
    }
}

// Keeps the first location whose unlock level equals the new level, for the next pass of
// processPopupNotifications(). A later match overwrites it, so one location is reported per pass.
void NotificationManager::onLevelUp(int level) {
    const MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    for (const LocationContext& location : game->locations()) {
        if (location.unlockLevel() != level) continue;
        _levelUpLocation = location;
        setFlag(NEW_LOCATION);
        return;
    }
}

void NotificationManager::onAchievementLevelUp(const LocationContext& location,
                                               const AchievementContext& achievement) {
    PopupManager* popups = PopupManager::instance();
    // With the achievements popup already in view, neither the flag nor a slide-in is added.
    if (popups != nullptr && popups->isPopupOpenAndActive(PopupId::ACHIEVEMENTS)) return;
    _achievementLevelUpLocation = location;
    _achievementLevelUpContext = achievement;
    setFlag(ACHIEVEMENTS);
    std::unique_ptr<AchievementNotification> notice = AchievementNotification::createPrefab();
    notice->init(achievement, location);
    // Taken before the move, because enqueue() needs the same object twice: as the owner it hands
    // to the canvas and as the INotification it calls.
    AchievementNotification* raw = notice.get();
    enqueue(std::move(notice), raw);
}

void NotificationManager::onDailyGoalIncremented(DailyGoalContext& goal) {
    if (!goal.complete() && !goal.canClaimReward()) return;
    std::unique_ptr<GoalNotification> notice = GoalNotification::createPrefab();
    notice->init(goal, NotificationType::DAILY_GOAL_PROGRESS);
    GoalNotification* raw = notice.get();
    enqueue(std::move(notice), raw);
}

// --- the queue -------------------------------------------------------------------------------------

void NotificationManager::enqueue(std::unique_ptr<engine::Object> object, INotification* notice) {
    engine::Object* placed = _canvas->attachChild(std::move(object));
    placed->stretchToParent();
    placed->setAsLastSibling();
    // The canvas takes the notice; the queue keeps a Ref that tells whether it still exists, and
    // the plain notice pointer may be used only while that Ref is set.
    _queue.push_back({placed->ref(), notice});
    processSliderNotifications(0);
}

INotification* NotificationManager::showingNotification() const {
    if (!_showingSlider || _queue.empty() || !_queue.front().object) return nullptr;
    return _queue.front().notice;
}

void NotificationManager::processSliderNotifications(float delay) {
    if (delay <= 0) {
        showNextSlider();
        return;
    }
    // The conditions are checked when the timer fires, not now. Several timers may be pending; one
    // that fires while a notice is up does not start a second.
    engine::Timer::after(this, delay, [this] { showNextSlider(); });
}

void NotificationManager::showNextSlider() {
    // Returning early loses nothing: the notice stays queued, and the end of the start-up chain, a
    // new round, a closed popup or a return to the lobby tries again.
    if (!postLoginComplete()) return;
    if (const KenoGame* table = KenoGame::instance()) {
        if (table->state() == KenoGameState::CHECK_MINI_GAME ||
            table->state() == KenoGameState::AWARD_WINNINGS)
            return;
    }
    if (PopupManager* popups = PopupManager::instance();
        popups != nullptr && popups->isAnyGamePopupOpenAndActive())
        return;
    // Notices destroyed from outside (a scene torn down) are forgotten, the one on screen too.
    while (!_queue.empty() && !_queue.front().object) {
        _queue.erase(_queue.begin());
        // A notice that is gone cannot be relied on to report its end, so the flag is released
        // here; otherwise the queue would stay blocked.
        _showingSlider = false;
    }
    if (_showingSlider) return;
    if (_queue.empty()) return;
    // Set before show(), because the notice may complete inside that call and notifComplete() must
    // be the last to touch the flag.
    _showingSlider = true;
    INotification* notice = _queue.front().notice;
    notice->show([this] { notifComplete(); });
    // A notice with nothing for this player has completed already and the next one has its turn.
    if (!notice->displayed() || _queue.empty() || _queue.front().notice != notice) return;
    const KenoGame* table = KenoGame::instance();
    const char* tableState = table != nullptr ? toString(table->state()) : "";
    EventsLog::write("notification", {{"type", toString(notice->GetNotificationType())},
                                      {"text", notice->notificationText()},
                                      {"tableState", tableState}});
    NotificationShownEvent.raise(*notice);
}

void NotificationManager::notifComplete() {
    if (!_queue.empty()) {
        // The front entry is the one on screen, since enqueue() adds at the back. Its Ref may be
        // empty if the object has already gone.
        if (engine::Object* object = _queue.front().object.get()) object->destroy();
        _queue.erase(_queue.begin());
    }
    _showingSlider = false;
    processSliderNotifications(0);
}

// --- lobby checks ----------------------------------------------------------------------------------

void NotificationManager::processPopupNotifications() {
    // Each flag is cleared before the function calls itself, which ends the recursion. With all
    // three set, the location is logged first, then the broadcast check starts and the pass stops;
    // its callback resumes with the achievements.
    if (hasFlag(NEW_LOCATION)) {
        clearFlag(NEW_LOCATION);
        if (_levelUpLocation) {
            Utils::log("NEW LOCATION UNLOCKED at level {0}: {1}", _levelUpLocation->unlockLevel(),
                       _levelUpLocation->displayName());
        }
        processPopupNotifications();
        return;
    }
    if (hasFlag(BROADCAST)) {
        clearFlag(BROADCAST);
        // The callback may come after this manager is gone, so the captured Ref is tested before
        // the manager is used.
        engine::Ref<engine::Object> self = ref();
        UserInfo::instance()->checkBroadcasts([self, this] {
            if (self) processPopupNotifications();
        });
        return;
    }
    if (hasFlag(ACHIEVEMENTS)) {
        clearFlag(ACHIEVEMENTS);
        if (_achievementLevelUpLocation && _achievementLevelUpContext) {
            Utils::log("Skipping Notification: Achievement ({0}) - Rank ({1})",
                       _achievementLevelUpLocation->displayName(),
                       toString(_achievementLevelUpContext->badgeColor()));
        }
        processPopupNotifications();
    }
}
