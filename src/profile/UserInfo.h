#pragma once

#include "engine/Clock.h"
#include "engine/Event.h"
#include "engine/Json.h"
#include "profile/Collections.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AchievementContext;
class GoalManagerContext;
class LocationContext;
// --- broadcasts ---
namespace wire {
struct Broadcast;
}

namespace velmora::data {

// The player's profile: currencies, experience and level, the free-collect timer, the achievement
// counters and a few statistics. Every screen reads and changes the player through this one object
// and follows its events. Its document fields (visitFields) are the profile document kept on the
// device under "UserInfo" and mirrored to the server.
class UserInfo {
public:
    using OnUserInfoUpdated = std::function<void()>;
    using OnUserLoggedIn = std::function<void()>;
    using OnLevelUp = std::function<void(int newLevel)>;
    using OnAchievementLevelUp =
        std::function<void(const LocationContext& location, const AchievementContext& achievementContext)>;
    using OnTicketsUpdated = std::function<void(int amountGained)>;
    using Counters = std::map<std::string, int>;

    // Any profile value changed.
    engine::Event<> UserInfoUpdatedEvent;
    // Login finished; once per run.
    engine::Event<> UserLoggedInEvent;
    engine::Event<int> LevelUpEvent;
    engine::Event<const LocationContext&, const AchievementContext&> AchievementLevelUpEvent;
    // New ticket balance minus the old one; negative when tickets were spent.
    engine::Event<int> TicketsUpdatedEvent;

    // Experience needed to leave each level; from level 39 on the requirement stays the last entry.
    static constexpr std::array<int, 40> XP_THRESHOLDS = {
        0,      100,    200,    300,    500,    800,    1100,   1400,   1800,   2250,
        2750,   3300,   4000,   6000,   8500,   12000,  16000,  22000,  30000,  40000,
        55000,  70000,  85000,  100000, 115000, 130000, 145000, 160000, 180000, 200000,
        220000, 240000, 260000, 280000, 300000, 320000, 340000, 360000, 380000, 400000,
    };

    // Preference keys.
    static constexpr const char* kUserInfoKey = "UserInfo";
    // Device copies that could not be read, kept for support instead of being thrown away: a JSON
    // array, oldest first, of {"utc": ms since 1970 UTC, "utcText": ISO 8601, "reason", "text"}.
    static constexpr const char* kUnreadableUserInfoKey = "UserInfo.unreadable";
    static constexpr std::size_t kUnreadableCopiesKept = 5;
    static constexpr const char* kUsernameKey = "username";
    static constexpr const char* kDoubleDipUsedKey = "doubleDipUsed";

    // Every ordinary save that reaches this count also goes to the server.
    static constexpr int kSavesPerRemoteSave = 25;
    static constexpr std::int64_t kCollectIntervalMs = 4LL * 60 * 60 * 1000;
    // The rating prompt waits this long after the collect popup has closed.
    static constexpr float kRaterDelaySeconds = 3.25f;

    // The profile of this run, created on first use.
    static UserInfo* instance();
    // Drops the profile so the next instance() starts from a new one (tests).
    static void resetInstance();

    // A fresh profile with the initial values; the persistence code also reads a server copy into one.
    UserInfo();
    ~UserInfo();
    UserInfo(const UserInfo&) = delete;
    UserInfo& operator=(const UserInfo&) = delete;

    // --- properties with setters ------------------------------------------------------------
    const std::string& Name() const { return _username; }
    // Also kept under "username"; neither notifies nor saves.
    void setName(const std::string& value);
    const std::string& Email() const { return _email; }
    void setEmail(const std::string& value);
    bool OptIn() const { return _optIn; }
    void setOptIn(bool value);
    int Version() const { return _version; }
    void setVersion(int value);
    int Coins() const { return _coins; }
    void setCoins(int value);
    int Tickets() const { return _tickets; }
    void setTickets(int value);
    int Level() const { return _level; }
    void setLevel(int value);
    int Experience() const { return _experience; }
    // Runs checkLevelUp before it notifies and saves.
    void setExperience(int value);
    int Powerups() const { return _powerups; }
    void setPowerups(int value);
    // Coins and powerups granted together, with whatever else the caller changed unsaved: one update
    // and one save, so a stop in between cannot pay half. Sums stop at the largest int.
    void addCurrencies(int coins, int powerups);
    int PowerPlays() const { return _powerPlays; }
    void setPowerPlays(int value);
    // Milliseconds since 1970-01-01 00:00 UTC.
    double NextCollect() const { return _nextCollect; }
    void setNextCollect(double value);
    int Logins() const { return _logins; }
    void setLogins(int value);
    int Plays() const { return _plays; }
    void setPlays(int value);
    int Collects() const { return _collects; }
    void setCollects(int value);
    int TotalSpend() const { return _totalSpend; }
    void setTotalSpend(int value);
    int TotalEarn() const { return _totalEarn; }
    void setTotalEarn(int value);
    int Purchases() const { return _purchases; }
    void setPurchases(int value);
    const ::Collections& Collections() const { return _collections; }
    void setCollections(::Collections value);
    // The same without the update event, for a writer that runs inside a save.
    void setCollectionsUnnotified(::Collections value) { _collections = std::move(value); }
    int DoubleDipUsed() const { return _doubleDipUsed; }
    // Also kept under "doubleDipUsed".
    void setDoubleDipUsed(int value);
    bool ForcePush() const { return _forcePush; }
    void setForcePush(bool value) { _forcePush = value; }

    // Run-only state; none of these notify or save.
    // Payout multiplier the next qualifying round should reach.
    float forceWin() const { return _forceWin; }
    void setForceWin(float value) { _forceWin = value; }
    int saveCount() const { return _saveCount; }
    void setSaveCount(int value) { _saveCount = value; }
    int bailout() const { return _bailout; }
    void setBailout(int value) { _bailout = value; }
    int homeCount() const { return _homeCount; }
    void setHomeCount(int value) { _homeCount = value; }
    bool loggedIn() const { return _loggedIn; }
    void setLoggedIn(bool value) { _loggedIn = value; }
    // Null until the daily-goal state has been read from the profile.
    GoalManagerContext* goalManagerContext() const { return _goalManagerContext.get(); }
    void setGoalManagerContext(std::unique_ptr<GoalManagerContext> context);

    // --- read-only properties ---------------------------------------------------------------
    static const char* platform() { return "android"; }
    int requiredXp() const { return requiredXpFor(_level); }
    float experiencePercentage() const;
    engine::DateTime nextCollectDateTime() const;
    bool collectReady() const;
    int collectBonusAmount() const { return collectBonusAmountFor(_level); }
    int levelUpBonusCoins() const { return levelUpBonusCoinsFor(_level); }
    int levelUpBonusPowerups() const { return levelUpBonusPowerupsFor(_level); }
    // Bonus coins every earned badge adds to a free collect; 0 before the main scene exists.
    int achievementBonusAmount() const;
    bool firstSession() const { return _logins == 1; }
    bool isPurchaser() const { return _purchases > 0; }
    // The identity that keys this player on the server.
    std::string Device() const;
    // "model - operating system".
    std::string DeviceModel() const;
    // Absent until the server has set a date; the earliest date when its text does not read.
    std::optional<engine::DateTime> LoyaltyStartDate() const;
    const Counters& AchievementStatsDict() const { return _achievementStatsDict; }
    const std::string& achievementStats() const { return _achievementStats; }
    const std::string& dailyGoalsStats() const { return _dailyGoalsStats; }
    // The round between its bet and its credit (RoundInFlight's JSON text; empty when none). Written
    // by the next save, so the bet's save and the credit's save carry it in and out.
    const std::string& roundInFlight() const { return _roundInFlight; }
    void setRoundInFlight(std::string text) { _roundInFlight = std::move(text); }
    // Pays an interrupted round's `coins` and `experience` and forgets it, in one save.
    void settleRoundInFlight(int coins, int experience);
    const std::string& loyaltyStartDateText() const { return _loyaltyStartDate; }
    // Broadcast gifts this profile has been credited, by the server's id; a save carrying them is
    // the device's acknowledgement, and an offer the server repeats is not credited twice.
    bool hasClaimedBroadcast(long long id) const;
    void noteClaimedBroadcast(long long id);
    bool isOstra() const { return _isOstra; }

    static int requiredXpFor(int level);
    static int collectBonusAmountFor(int level) { return 100 + 5 * level; }
    static int levelUpBonusCoinsFor(int level);
    static int levelUpBonusPowerupsFor(int level);

    // --- operations -------------------------------------------------------------------------
    // Leaves as many levels as the experience pays for; one popup and one LevelUpEvent per chain.
    void checkLevelUp();
    // The free coin collect, when it is ready and no collect is under way.
    void collectBonus();
    // A collect's reward popup is up and has not credited yet.
    bool collectInFlow() const { return _collectInFlow; }
    // A next collect more than the interval ahead (the device clock was set back) becomes now plus
    // the interval, saved; true when it changed.
    bool clampNextCollect();
    void notifyUpdate() { UserInfoUpdatedEvent.raise(); }
    // Adds coins and powerups (saturating) and saves once: a reward that is recorded elsewhere in the
    // profile (a meter tier, a chest) reaches the stored document together with its record.
    void creditReward(int coins, int powerups, bool forceRemote);
    // Sets or creates the counter under the full trait and saves.
    void setAchievement(const std::string& trait, int count);
    // The same without saving, for a record that must reach the device in the same save as what it
    // pays (creditReward right after).
    void setAchievementUnsaved(const std::string& trait, int count);
    // Counts for the table's current location.
    void incrementAchievement(const std::string& traitSuffix, int count = 1);
    // A count below 2 is added; 2 or more replaces the counter (version numbers are stored this way).
    void incrementAchievement(const LocationContext& locationContext, const std::string& traitSuffix,
                              int count = 1);
    // Opens a mail to support with the device identity in the subject.
    void sendEmail();

    // --- push messages (UserInfoPush.cpp) -------------------------------------------------------
    // The achievement-stats counter holding the number of the last push message applied; it travels
    // with the coins in the same document, so a credit and its mark are never apart.
    static constexpr const char* kPushSeqStat = "push_seq";
    // 0 before the first message.
    long long lastPushSeq() const;
    // Adds a push message's amounts (the balances stay within 0 … 2147483647) and marks `seq` applied,
    // in one device write. False, with nothing changed, for a number already applied or before the
    // counters are unpacked. The applied changes come back in the out parameters.
    bool applyPushGift(long long seq, long long coins, long long powerups, long long* coinChange = nullptr,
                       long long* powerupChange = nullptr);

    // --- broadcasts ---------------------------------------------------------------------------
    // Asks the server for the next broadcast; onComplete gets it, or nothing when there is none or the
    // request failed.
    void getBroadcast(std::function<void(std::optional<wire::Broadcast>)> onComplete);
    // Asks the server for the next broadcast and shows it, its gift credited and sent to the server.
    // onComplete runs when that is over: after the popup has closed, or at once when there is no
    // broadcast or the request failed. One check at a time: a call while one is under way asks
    // nothing more and its onComplete runs when that one is over.
    void checkBroadcasts(std::function<void()> onComplete = nullptr);
    bool broadcastCheckInFlight() const { return _broadcastCheckInFlight; }

    // --- persistence ------------------------------------------------------------------------
    using Action = std::function<void()>;

    // Counts the revision and writes the device copy; the server copy too when forced or on every
    // 25th ordinary save.
    void save(bool forceRemote);
    void saveToLocal();
    // A refused copy ("200") is answered by fetching the server's copy every other time.
    void saveToRemote();
    // Device copy first, then the server's (restoreRemote); onComplete runs once either way.
    void restore(Action onComplete);
    // Fetches the server's copy and merges it: a higher or equal revision, or an operator's push,
    // replaces the live document fields. onComplete may be empty.
    void restoreRemote(Action onComplete);
    // Unpacks the counters and the daily-goal state, then counts the login once per run.
    void finalizeLogin();
    // The counters were read from achievementStats; until then nothing rewrites that text.
    bool achievementsInitialized() const { return _achievementsInitialized; }

    // The profile document: the document fields as keys in declared order.
    engine::Json toJson() const;
    std::string toJsonText() const;
    // Merges a document: missing keys leave their fields as they are, unknown keys are ignored, a key
    // of the wrong type keeps its field (and the call returns false). Raises no event.
    bool readJson(const engine::Json& document, std::string* error = nullptr);
    bool readJsonText(std::string_view text, std::string* error = nullptr);

    template <class V>
    void visitFields(V& v) {
        v("forcePush", _forcePush);
        v("username", _username);
        v("email", _email);
        v("optIn", _optIn);
        v("version", _version);
        v("coins", _coins);
        v("tickets", _tickets);
        v("level", _level);
        v("experience", _experience);
        v("powerups", _powerups);
        v("powerPlays", _powerPlays);
        v("nextCollect", _nextCollect);
        v("logins", _logins);
        v("plays", _plays);
        v("collects", _collects);
        v("totalSpend", _totalSpend);
        v("totalEarn", _totalEarn);
        v("purchases", _purchases);
        v("isOstra", _isOstra);
        v("loyaltyStartDate", _loyaltyStartDate);
        v("collections", _collections);
        v("achievementStats", _achievementStats);
        v("dailyGoalsStats", _dailyGoalsStats);
        v("claimedBroadcasts", _claimedBroadcasts);
        v("roundInFlight", _roundInFlight);
    }

private:
    // Counts made before the stored counters were unpacked, replayed over them when they are: either
    // increments, or an assignment followed by increments.
    struct EarlyCount {
        std::optional<int> assigned;
        int added = 0;
    };

    // Where the rating prompt will be offered after a collect; the prompt itself decides whether to
    // show.
    static void offerRatingPopup();
    void refreshAchievementStatsFromCounters();
    void noteEarlyCount(const std::string& trait, std::optional<int> assigned, int added);
    void readDeviceCopy(const std::string& text);
    void keepUnreadableCopy(const std::string& text, const std::string& reason);
    void mergeRemote(const UserInfo& remote);
    bool unpackAchievementStats();
    void unpackDailyGoalsStats();
    // Counters and goal state follow a document that replaced the live one after login.
    void unpackAfterMerge();
    static int runningVersion();
    void finishBroadcastCheck();
    // Starts the push-message service once login has finished.
    static void startPushMessages();

    static std::unique_ptr<UserInfo> _instance;

    std::unique_ptr<GoalManagerContext> _goalManagerContext;
    float _forceWin = 0;
    int _saveCount = 0;
    int _bailout = 0;
    int _homeCount = 0;
    bool _loggedIn = false;
    bool _broadcastCheckInFlight = false;
    std::vector<std::function<void()>> _broadcastCheckWaiters;
    std::string _localAchievementStats;
    int _currentLevelChipTotal = 0;
    int _currentLevelPowerupTotal = 0;
    bool _achievementsInitialized = false;
    // The daily-goal state was read from dailyGoalsStats (or started empty) and may be written back.
    bool _dailyGoalsInitialized = false;
    std::map<std::string, EarlyCount> _earlyCounts;
    // Bumped whenever an operator's copy is adopted; a save that carried the flag clears it only if
    // no newer push arrived meanwhile.
    int _forcePushGeneration = 0;

    // Document fields.
    bool _forcePush = false;
    std::string _username;
    std::string _email;
    bool _optIn = false;
    int _version = 0;
    int _coins = 100;
    int _tickets = 0;
    int _level = 1;
    int _experience = 0;
    int _powerups = 2;
    int _powerPlays = 0;
    double _nextCollect = 0;
    int _logins = 0;
    int _plays = 0;
    int _collects = 0;
    int _totalSpend = 0;
    int _totalEarn = 0;
    int _purchases = 0;
    bool _isOstra = true;
    std::string _loyaltyStartDate;
    ::Collections _collections;
    std::string _achievementStats;
    std::string _dailyGoalsStats;
    std::string _roundInFlight;

    Counters _achievementStatsDict;
    // The counters as last unpacked or last taken by the server: the live map minus these is what this
    // device counted that no server copy has seen yet, which a merge adds onto the copy it adopts.
    Counters _achievementStatsBase;
    // JSON text of the newest claimed broadcast ids.
    std::string _claimedBroadcasts = "[]";
    // Counters this device set outright (rather than added to), by the number of remote saves sent
    // before: a merge keeps the device's value for them until a save that carried it is taken.
    std::map<std::string, long long> _assignedSinceSave;
    long long _remoteSavesSent = 0;
    // Merges since start: a save sent before the last merge carried counters the merge has replaced.
    long long _merges = 0;
    int _doubleDipUsed = 0;
    bool _collectInFlow = false;

    // Delayed collect callbacks check this so a profile dropped in the meantime is not touched.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace velmora::data
