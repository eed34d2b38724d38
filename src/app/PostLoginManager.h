#pragma once

#include "engine/Event.h"

#include <functional>
#include <memory>

namespace velmora::system {

// The chain of start-up steps that runs once the lobby is up and the login has finished: the
// version-check answer, the login broadcast, a what's-new pause, the save or e-mail reminder and the
// daily-goals check. Each step moves on by itself or when its popup closes; the in-game notifications
// wait until the chain is COMPLETE. Every advance waits kStepSeconds first.
//
// A recommended or rewarded update that is not snoozed shows the update prompt and the chain waits for
// its close; a required update passes on.
class PostLoginManager {
public:
    enum class State : int {
        NONE = 0,
        VERSION_CHECK = 1,
        BROADCASTS_CHECK = 2,
        WHATS_NEW_POPUP = 3,
        EMAIL_REMINDER_POPUP = 4,
        DAILYGOALS_CHECK = 5,
        COMPLETE = 6,
    };

    using OnStateChanged = std::function<void(State state)>;
    // After every advance, with the state then current (also at COMPLETE).
    engine::Event<State> StateChangedEvent;

    static constexpr float kStepSeconds = 0.1f;
    // The achievement-stats entry the server sets to 1 when the player is owed the reward for
    // installing an offered update, and what the claim pays.
    static constexpr const char* kRewardedUpdateStat = "rewarded_update";
    static constexpr int kRewardedUpdateCoins = 100;
    // Players from this level on are reminded to register an e-mail address.
    static constexpr int kReminderLevel = 10;
    // Every this many logins the save reminder takes the opt-in prompt's place.
    static constexpr int kSaveReminderLogins = 15;
    static constexpr const char* kOptDateKey = "optDate";
    static constexpr const char* kHasApprovedAdsKey = "hasApprovedAds";

    // The chain of this run, created on first use.
    static PostLoginManager* instance();
    // Drops the chain; a pending advance of the old one does nothing (tests).
    static void resetInstance();

    PostLoginManager();
    ~PostLoginManager();
    PostLoginManager(const PostLoginManager&) = delete;
    PostLoginManager& operator=(const PostLoginManager&) = delete;

    State state() const { return _state; }
    bool Complete() const { return _state == State::COMPLETE; }

    // Starts the chain; only from NONE, so it runs once per run.
    void Execute();
    // Schedules one advance kStepSeconds later; it steps on from whatever state is current then.
    void processNext();
    // Sets the state and runs its step at once.
    void switchState(State state);
    // Moves the chain on when the popup a step waits for closes.
    void handleOnPopupClosedEvent(int popupId);
    // Less than three days since the update prompt was last closed.
    static bool isVersionUpdateSnoozed();

private:
    void advance();
    void handleStateChange();
    // Acts on the version check's answer that the loading screen kept.
    void checkVersionUpdate();
    // Shows the broadcast the loading screen fetched, if any, and moves on when it closes.
    void showLoginBroadcast();
    // The save reminder or the e-mail opt-in prompt, when the player's level and history call for one.
    void checkEmailReminder();
    void subscribeToEvents(bool subscribe);

    State _state = State::NONE;
    bool _executed = false;
    bool _subscribedToEvents = false;
    engine::ScopedConnection _popupClosedConnection;
    // Pending advances hold a weak copy, so they do nothing once this chain is gone.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);

    static std::unique_ptr<PostLoginManager> _instance;
};

const char* toString(PostLoginManager::State state);

}  // namespace velmora::system
