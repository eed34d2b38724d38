#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeProgressContext.h"
#include "goals/TimedChallengeSaveContext.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LocationContext;

// Server-fed timed challenges: downloads the list once per start, keeps it and the badge history in
// the preferences and each challenge's progress in the profile, counts the table's rounds against
// the goals and pays each badge through its reward popup, one level at a time. A main-scene object.
//
// Contract with the profile: the manager's progress records are the profile's; every change is
// written into the profile's Collections before the profile is saved, and a badge's payment (coins,
// powerups and the raised collected level) goes out in one save.
class TimedChallengeManager : public engine::Object {
public:
    static constexpr int LEVEL_LOCK = 5;
    static constexpr const char* PLAYER_PREF_KEY = TimedChallengeSaveContext::PLAYER_PREF_KEY;
    static constexpr const char* DISPLAY_CHALLENGE_PLAYER_PREF_KEY = "CurDisplayChallenge";

    using BadgeLevel = TimedChallengeContext::BadgeLevel;
    using Action = std::function<void()>;

    using OnChallengeProgress = std::function<void(const std::string& challengeId)>;
    using OnChallengeComplete = std::function<void(const std::string& challengeId)>;
    using OnChallengeBadgeUpgrade = std::function<void(const std::string& challengeId, BadgeLevel level)>;
    using OnDisplayChallengeChanged = std::function<void(const std::string& challengeId)>;
    using OnInit = std::function<void()>;

    engine::Event<const std::string&> ChallengeProgressEvent;
    engine::Event<const std::string&> ChallengeCompleteEvent;
    engine::Event<const std::string&, BadgeLevel> ChallengeBadgeUpgradeEvent;
    engine::Event<const std::string&> DisplayChallengeChangedEvent;
    engine::Event<> InitEvent;

    // Shows one badge's reward; the game's is TimeChallengeRewardPopup::open.
    using RewardPopupOpener = std::function<void(const TimedChallengeContext& challenge, int coins, int powerups,
                                                 Action onParticlesComplete, Action onClose)>;

    explicit TimedChallengeManager(std::string name = "TimedChallengeManager");
    ~TimedChallengeManager() override;

    // Null outside the main scene.
    static TimedChallengeManager* instance() { return _instance; }
    // Forgets the instance without touching it (tests whose world has already gone).
    static void resetInstance() { _instance = nullptr; }

    // The badge folder's address, ending in "/": the one set here (--badge-url-prefix), else the
    // settings file's, else the game server's own <server>/content/Badges/.
    static std::string badgeUrlPrefix();
    static void setBadgeUrlPrefix(std::string prefix);

    bool initialized() const { return _initialized; }
    const std::string& currentDisplayId() const { return _currentDisplayId; }
    TimedChallengeSaveContext& context() { return _context; }
    const std::vector<TimedChallengeContext*>& activeChallenges() const { return _activeChallenges; }
    int activeChallengeCount() const { return static_cast<int>(_activeChallenges.size()); }
    const std::vector<std::shared_ptr<TimedChallengeProgressContext>>& progressContexts() const {
        return _progressContexts;
    }
    const std::vector<TimedChallengeProgressContext>& localSavedProgressContexts() const {
        return _context._localSavedProgressContexts;
    }
    int earnedBadgeCount() const;
    // What badge payments have added in this run.
    long long coinsPaid() const { return _coinsPaid; }
    long long powerupsPaid() const { return _powerupsPaid; }
    // Below LEVEL_LOCK the challenges are closed and rounds count nothing.
    bool locked() const;

    // Start-up: the profile's records and the stored list, then the server's list; then stale records
    // move to the history, the display challenge is chosen and InitEvent is raised.
    void start() override;
    void onDestroy() override;

    // One finished round at `location`: its payout and its bet.
    void tryAddSpinProgress(const LocationContext& location, int amount, int currentBet);
    void tryAddSpinProgress(const std::string& locationDisplayName, int amount, int currentBet);
    // Rebuilds the set of challenges that apply now and picks the one the lobby shows.
    void checkActiveChallenges(bool highest = true);
    void setCurrentDisplayChallenge(const std::string& challengeId);
    // Pays the next uncollected badge level of the challenge through the reward popup.
    void collectChallengeReward(TimedChallengeContext* challenge);
    std::shared_ptr<TimedChallengeProgressContext> getOrCreateProgressById(const std::string& id);

    const TimedChallengeContext* storedChallengeById(const std::string& identity) const;
    // The stored challenge a record belongs to under any of its conditions, or null.
    const TimedChallengeContext* storedChallengeOfRecord(const std::string& identity) const;
    TimedChallengeContext* activeChallengeById(const std::string& identity) const;

    // Scene images per goal type ("spin_and_win_count", "win_amount", "spin_count").
    std::vector<std::string> badgeWinSprites, badgeEarnSprites, badgeSpinSprites;
    std::vector<std::string> progressBarMaterials;
    const std::vector<std::string>* getBadgeSprites(const std::string& type) const;
    const std::string* getProgressBarMaterial(const std::string& type) const;

    // Tests and tools: the list as if the server had sent it, and the reward popup to use.
    void applyServerList(const std::vector<engine::Json>& objects);
    void setRewardPopupOpener(RewardPopupOpener opener) { _openRewardPopup = std::move(opener); }
    // Opens the challenges screen after a payment; the game's is TimedChallengePopup::open.
    void setChallengesScreenOpener(Action opener) { _openChallengesScreen = std::move(opener); }
    // Start-up after the server answered (or failed): stale records, display choice, InitEvent.
    void finishStartUp();
    void moveStaleProgressToHistory();
    // Writes the records into the profile and saves it (non-forced).
    void saveProfile();
    // Progress that earned no badge is not worth a profile save of its own: it rides on the profile's
    // next save (the next bet saves anyway), and on a save of its own only when none came within
    // UNSAVED_PROGRESS_SECONDS or the game is paused. A badge, a payment or a move to the history
    // still saves at once, so a kill can cost a round's count toward a badge, never a badge or a pay.
    static constexpr float UNSAVED_PROGRESS_SECONDS = 1.0f;
    bool hasUnsavedProgress() const { return _progressUnsaved; }
    // Called by the profile's save before it is written: puts waiting progress into it.
    void writeUnsavedProgress();

    void onApplicationPause(bool paused) override;

private:
    void tryAddProgressInternal(TimedChallengeContext& challenge, const std::string& locationDisplayName,
                                const std::string& eventName, int amount, int currentBet);
    // The records into the profile; `notify` raises the profile's update event (not from inside a save).
    void writeProgressToProfile(bool notify = true);
    void loadProgressFromProfile();
    void noteUnsavedProgress();

    static TimedChallengeManager* _instance;
    static std::string _badgeUrlPrefix;

    TimedChallengeSaveContext _context;
    std::vector<TimedChallengeContext*> _activeChallenges;
    std::string _currentDisplayId;
    std::vector<std::shared_ptr<TimedChallengeProgressContext>> _progressContexts;
    bool _initialized = false;
    bool _startedUp = false;
    // A list was stored by an earlier successful request (or arrived in this run).
    bool _haveList = false;
    bool _collecting = false;
    bool _batchingReport = false;
    bool _saveWanted = false;
    bool _progressUnsaved = false;
    long long _coinsPaid = 0;
    long long _powerupsPaid = 0;
    RewardPopupOpener _openRewardPopup;
    Action _openChallengesScreen;
};
