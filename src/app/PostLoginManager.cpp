#include "app/PostLoginManager.h"

#include "app/LoginManager.h"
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
    subscribeToEvents(true);
    processNext();
}

void PostLoginManager::processNext() {
    const std::weak_ptr<int> alive = _lifetime;
    Utils::leanSetTimeout(kStepSeconds, [this, alive] {
        if (alive.expired()) return;
        advance();
    });
}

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
        // The what's-new pause, and the reminders whose popups are not part of the game yet, pass on
        // so that the chain still reaches COMPLETE.
        case State::WHATS_NEW_POPUP:
        case State::EMAIL_REMINDER_POPUP:
        case State::DAILYGOALS_CHECK: processNext(); return;
        case State::COMPLETE: subscribeToEvents(false); return;
    }
}

void PostLoginManager::checkVersionUpdate() {
    const LoginManager* login = LoginManager::instance();
    const wire::VersionCheckAction action =
        login != nullptr ? login->versionAction() : wire::VersionCheckAction::UP_TO_DATE;
    if (action != wire::VersionCheckAction::UP_TO_DATE) {
        // The update prompts are not part of the game yet; the chain must not stop here, since the
        // later steps credit the login broadcast.
        processNext();
        return;
    }
    const velmora::data::UserInfo::Counters& stats =
        velmora::data::UserInfo::instance()->AchievementStatsDict();
    const auto owed = stats.find(kRewardedUpdateStat);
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
                                user->setCoins(user->Coins() + kRewardedUpdateCoins);
                                user->save(true);
                                processNext();
                            });
}

void PostLoginManager::showLoginBroadcast() {
    const LoginManager* login = LoginManager::instance();
    if (login == nullptr || !login->broadcast().has_value()) {
        processNext();
        return;
    }
    const std::weak_ptr<int> alive = _lifetime;
    BroadcastPopup::open(
        *login->broadcast(),
        [this, alive] {
            if (!alive.expired()) processNext();
        },
        // The gift reaches the server with the profile as soon as it is credited.
        [] { velmora::data::UserInfo::instance()->save(true); });
}

void PostLoginManager::handleOnPopupClosedEvent(int popupId) {
    if (_state == State::WHATS_NEW_POPUP) {
        processNext();
    } else if (_state == State::DAILYGOALS_CHECK && popupId == static_cast<int>(PopupId::DAILY_GOALS)) {
        processNext();
    }
}

void PostLoginManager::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    if (!subscribe) {
        _popupClosedConnection = engine::ScopedConnection();
        _subscribedToEvents = false;
        return;
    }
    PopupManager* popups = PopupManager::instance();
    if (popups == nullptr) {
        engine::Log::warn("post-login sequence: no popup manager, popup closings do not move it on");
        return;
    }
    _popupClosedConnection = engine::ScopedConnection(
        popups->PopupClosedEvent, [this](int popupId) { handleOnPopupClosedEvent(popupId); });
    _subscribedToEvents = true;
}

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
