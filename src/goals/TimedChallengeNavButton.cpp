/*
 * Keeps the table's challenge button and its bet warning in step with the challenge manager. awake
 * connects the events and draws the first state; after that the manager's and the profile's events
 * lead to refresh, which follows the lock, while the table's bet event leads to onBetSet, which
 * decides the warning.
 */
#include "goals/TimedChallengeNavButton.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengePopup.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"

#include <algorithm>

TimedChallengeNavButton::TimedChallengeNavButton(std::string name) : engine::Object(std::move(name)) {}

TimedChallengeNavButton::~TimedChallengeNavButton() = default;

void TimedChallengeNavButton::awake() {
    subscribeToEvents(true);
    refresh();
}

void TimedChallengeNavButton::onDestroy() {
    subscribeToEvents(false);
}

void TimedChallengeNavButton::subscribeToEvents(bool subscribe) {
    // A repeated call in the same direction does nothing, so no handler is connected twice. A
    // manager or table that is null at this moment is skipped, and its events stay unconnected.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _init.disconnect();
        _display.disconnect();
        _bet.disconnect();
        _profile.disconnect();
        return;
    }
    if (TimedChallengeManager* manager = TimedChallengeManager::instance()) {
        _init = engine::ScopedConnection(manager->InitEvent, [this] { refresh(); });
        _display = engine::ScopedConnection(manager->DisplayChallengeChangedEvent, [this](const std::string&) { refresh(); });
    }
    if (KenoGame* table = KenoGame::instance()) {
        _bet = engine::ScopedConnection(table->BetAmountSetEvent, [this](int bet, bool, bool) { onBetSet(bet); });
    }
    _profile = engine::ScopedConnection(velmora::data::UserInfo::instance()->UserInfoUpdatedEvent, [this] { refresh(); });
}

void TimedChallengeNavButton::refresh() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    // A missing manager counts as locked, so the button is hidden then too.
    const bool locked = manager == nullptr || manager->locked();
    if (button != nullptr) button->setActive(!locked);
    // Locking takes the warning down, but unlocking does not bring it back: that waits for the
    // next bet event.
    if (locked && betWarningPanel != nullptr) betWarningPanel->setActive(false);
}

void TimedChallengeNavButton::onBetSet(int bet) {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (manager == nullptr || betWarningPanel == nullptr) return;
    manager->checkActiveChallenges(true);
    const auto& active = manager->activeChallenges();
    // One challenge that counts is enough to keep the warning away. With minimum bets of 5 and 20,
    // a bet of 10 passes the first and shows nothing, while a bet of 4 passes neither. A challenge
    // with no goal at its current level does not count.
    const bool anyCounts = std::any_of(active.begin(), active.end(), [bet](TimedChallengeContext* challenge) {
        const GoalContext* goal = challenge->getGoalByLevel(challenge->progress()->badgeLevel());
        return goal != nullptr && goal->MinBet() <= bet;
    });
    betWarningPanel->setActive(!manager->locked() && !active.empty() && !anyCounts);
}

void TimedChallengeNavButton::onClick() {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (manager == nullptr || manager->locked()) return;
    TimedChallengePopup::open();
}
