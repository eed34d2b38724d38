/*
 * Walks the player through the prompts that follow a login, one state at a time: version check,
 * broadcast, email or opt-in reminder, with two states in between that open nothing themselves.
 * Execute starts the chain, processNext schedules a delayed advance, and advance enters the next
 * state, whose handler either calls processNext at once or leaves that to a popup's close
 * callback. Timers and popups can outlive the manager, so their callbacks hold a weak reference to
 * _lifetime and check it before touching the object.
 */
#include "app/PostLoginManager.h"

#include "app/LoginManager.h"
#include "app/UpdatePromptPopup.h"
#include "app/UpdateSnooze.h"
#include "engine/Clock.h"
#include "engine/platform/Preferences.h"
#include "online/OptInPopup.h"
#include "online/SaveReminderPopup.h"
#include "engine/Log.h"
#include "online/BroadcastPopup.h"
#include "profile/UserInfo.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

namespace velmora::system {

std::unique_ptr<PostLoginManager> PostLoginManager::_instance;

PostLoginManager* PostLoginManager::instance() {
    if (!_instance) _instance = std::make_unique<PostLoginManager>();
    return _instance.get();
}

// Destroying the manager also expires _lifetime, so timers and popup callbacks still waiting do
// nothing when they fire. The next call to instance() builds a new manager that can run the
// sequence again.
void PostLoginManager::resetInstance() {
    _instance.reset();
}

PostLoginManager::PostLoginManager() = default;

PostLoginManager::~PostLoginManager() {
    subscribeToEvents(false);
}

void PostLoginManager::Execute() {
    // The state leaves NONE only when the first advance fires; a second call before then would start
    // a second chain stepping over the first.
    if (_state != State::NONE || _executed) return;
    _executed = true;
    // Subscribed before the first step is scheduled, so popup closings are already being heard
    // when the chain starts to move.
    subscribeToEvents(true);
    processNext();
}

// Each call schedules its own advance, so two calls move the chain on by two states. A handler
// that calls neither this nor opens a popup that will do so leaves the chain standing.
void PostLoginManager::processNext() {
    const std::weak_ptr<int> alive = _lifetime;
    Utils::leanSetTimeout(kStepSeconds, [this, alive] {
        if (alive.expired()) return;
        advance();
    });
}

// The order of the sequence is defined here alone; a new state needs a place in this switch and a
// handler in handleStateChange. COMPLETE has no successor, so a late advance repeats no work but
// still raises the event. Listeners are told after the state's work has begun, so a prompt may
// already be open by then.
void PostLoginManager::advance() {
    State next = _state;
    switch (_state) {
        case State::NONE: next = State::VERSION_CHECK; break;
        case State::VERSION_CHECK: next = State::BROADCASTS_CHECK; break;
        case State::BROADCASTS_CHECK: next = State::WHATS_NEW_POPUP; break;
        case State::WHATS_NEW_POPUP: next = State::EMAIL_REMINDER_POPUP; break;
        case State::EMAIL_REMINDER_POPUP: next = State::DAILYGOALS_CHECK; break;
        case State::DAILYGOALS_CHECK: next = State::COMPLETE; break;
        case State::COMPLETE: break;
    }
    if (next != _state) switchState(next);
    StateChangedEvent.raise(_state);
}

void PostLoginManager::switchState(State state) {
    _state = state;
    handleStateChange();
}

void PostLoginManager::handleStateChange() {
    switch (_state) {
        case State::NONE: return;
        case State::VERSION_CHECK: checkVersionUpdate(); return;
        case State::BROADCASTS_CHECK: showLoginBroadcast(); return;
        case State::EMAIL_REMINDER_POPUP: checkEmailReminder(); return;
        case State::WHATS_NEW_POPUP:
        case State::DAILYGOALS_CHECK: processNext(); return;
        case State::COMPLETE: subscribeToEvents(false); return;
    }
}

void PostLoginManager::checkVersionUpdate() {
    const LoginManager* login = LoginManager::instance();
    // Without a login manager there is no server answer to go by, and the client counts as up to
    // date. The chain then still reaches the check for an owed reward.
    const wire::VersionCheckAction action =
        login != nullptr ? login->versionAction() : wire::VersionCheckAction::UP_TO_DATE;
    if (action == wire::VersionCheckAction::RECOMMEND_UPDATE || action == wire::VersionCheckAction::OFFER_REWARDED_UPDATE) {
        if (isVersionUpdateSnoozed()) {
            processNext();
            return;
        }
        // The chain waits for the prompt's close, so the broadcast and the reminders come after it
        // instead of under it.
        const std::weak_ptr<int> alive = _lifetime;
        UpdatePromptPopup::open(action == wire::VersionCheckAction::OFFER_REWARDED_UPDATE
                                    ? UpdatePromptPopup::UpdateType::REWARDED
                                    : UpdatePromptPopup::UpdateType::PROMPT,
                                [this, alive] {
                                    if (!alive.expired()) processNext();
                                });
        return;
    }
    // The update reward is looked at only for an up-to-date client. Any action left at this point
    // skips it and moves the chain on.
    if (action != wire::VersionCheckAction::UP_TO_DATE) {
        processNext();
        return;
    }
    const velmora::data::UserInfo::Counters& stats =
        velmora::data::UserInfo::instance()->AchievementStatsDict();
    const auto owed = stats.find(kRewardedUpdateStat);
    // Only a stored value of exactly 1 means a reward is owed; a missing entry, 0 or 2 all pass
    // straight on.
    if (owed == stats.end() || owed->second != 1) {
        processNext();
        return;
    }
    const std::weak_ptr<int> alive = _lifetime;
    ErrorPopup::showMessage("New Version!",
                            "<size=95>Claim your 100 Free <color=yellow><b>Coins</b></color> now!</size>",
                            "Claim!", "", [this, alive](ErrorPopup*) {
                                if (alive.expired()) return;
                                velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
                                // The coins are added and the profile saved before the next step
                                // is scheduled, so later prompts start from the new balance.
                                user->setCoins(user->Coins() + kRewardedUpdateCoins);
                                user->save(true);
                                processNext();
                            });
}

bool PostLoginManager::isVersionUpdateSnoozed() {
    const std::string stored = engine::Preferences::instance()->getString(UpdatePromptPopup::SNOOZE_DATE_KEY, "");
    return UpdateSnooze::isSnoozed(stored, UpdateSnooze::nowLocal());
}

// Opens at most one of two prompts. A player who has reached kReminderLevel, has no email and
// whose login count is a multiple of kSaveReminderLogins gets the save reminder; otherwise the
// opt-in prompt is considered. Each path leads to processNext, directly or through the popup's
// callback.
void PostLoginManager::checkEmailReminder() {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    const std::weak_ptr<int> alive = _lifetime;
    auto next = [this, alive] {
        if (!alive.expired()) processNext();
    };
    if (user->Level() >= kReminderLevel && user->Logins() % kSaveReminderLogins == 0 && user->Email().empty()) {
        SaveReminderPopup::open(next);
        return;
    }
    engine::Preferences* prefs = engine::Preferences::instance();
    const int month = engine::Clock::localNow().calendar().month;
    // The default -1 matches no month, so a player who has never been asked passes this test. With
    // 3 stored, the prompt stays away while the month is 3 and may return when it is 4.
    if (prefs->getInt(kOptDateKey, -1) == month || user->Level() < kReminderLevel || user->OptIn()) {
        processNext();
        return;
    }
    // Stored before the prompt shows: a kill while it is up must not bring it back this month.
    prefs->setInt(kOptDateKey, month);
    prefs->setInt(kHasApprovedAdsKey, 1);
    prefs->save();
    OptInPopup::open(next);
}

void PostLoginManager::showLoginBroadcast() {
    const LoginManager* login = LoginManager::instance();
    if (login == nullptr || !login->broadcast().has_value()) {
        processNext();
        return;
    }
    // Only the close callback needs this guard. The gift callback touches no member of the manager
    // and works even if the manager is gone.
    const std::weak_ptr<int> alive = _lifetime;
    BroadcastPopup::open(
        *login->broadcast(),
        [this, alive] {
            if (!alive.expired()) processNext();
        },
        // The gift reaches the server with the profile as soon as it is credited.
        [] { velmora::data::UserInfo::instance()->save(true); });
}

// Closings during the version, broadcast and email states are ignored here, because those prompts
// continue the chain through their own callbacks. Reacting to them as well would schedule a second
// advance and skip a state.
void PostLoginManager::handleOnPopupClosedEvent(int popupId) {
    if (_state == State::WHATS_NEW_POPUP) {
        processNext();
    } else if (_state == State::DAILYGOALS_CHECK && popupId == static_cast<int>(PopupId::DAILY_GOALS)) {
        processNext();
    }
}

void PostLoginManager::subscribeToEvents(bool subscribe) {
    // Repeated calls with the same value do nothing, so COMPLETE and the destructor can both
    // unsubscribe.
    if (subscribe == _subscribedToEvents) return;
    if (!subscribe) {
        // Assigning an empty connection drops the old one, and with it the callback that captured
        // this object.
        _popupClosedConnection = engine::ScopedConnection();
        _subscribedToEvents = false;
        return;
    }
    PopupManager* popups = PopupManager::instance();
    if (popups == nullptr) {
        // The flag stays false, so a later call can still subscribe. The timers and the popups'
        // own callbacks keep the chain going without this connection.
        engine::Log::warn("post-login sequence: no popup manager, popup closings do not move it on");
        return;
    }
    _popupClosedConnection = engine::ScopedConnection(
        popups->PopupClosedEvent, [this](int popupId) { handleOnPopupClosedEvent(popupId); });
    _subscribedToEvents = true;
}

// The switch has no default, which lets compilers warn when a new state is not listed. The return
// after it covers values outside the enumeration.
const char* toString(PostLoginManager::State state) {
    switch (state) {
        case PostLoginManager::State::NONE: return "NONE";
        case PostLoginManager::State::VERSION_CHECK: return "VERSION_CHECK";
        case PostLoginManager::State::BROADCASTS_CHECK: return "BROADCASTS_CHECK";
        case PostLoginManager::State::WHATS_NEW_POPUP: return "WHATS_NEW_POPUP";
        case PostLoginManager::State::EMAIL_REMINDER_POPUP: return "EMAIL_REMINDER_POPUP";
        case PostLoginManager::State::DAILYGOALS_CHECK: return "DAILYGOALS_CHECK";
        case PostLoginManager::State::COMPLETE: return "COMPLETE";
    }
    return "";
}

}  // namespace velmora::system
