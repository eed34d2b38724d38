#pragma once

#include "engine/Event.h"

#include <functional>
#include <memory>
#include <string>

class LocationContext;

// Server-fed timed challenges. Creates itself on first use. For now it holds no challenges (the
// download, conditions, badges and rewards come with the challenges feature), so reported rounds
// count for nothing.
class TimedChallengeManager {
public:
    static constexpr int LEVEL_LOCK = 5;
    static constexpr const char* PLAYER_PREF_KEY = "TimedChallenge";
    static constexpr const char* DISPLAY_CHALLENGE_PLAYER_PREF_KEY = "CurDisplayChallenge";

    // Challenge badge levels: LEVEL_0 (no badge) … MAX (all three).
    enum class BadgeLevel : int { LEVEL_0 = 0, LEVEL_1 = 1, LEVEL_2 = 2, MAX = 3 };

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

    static TimedChallengeManager* instance();
    static void resetInstance();

    bool initialized() const { return _initialized; }
    const std::string& currentDisplayId() const { return _currentDisplayId; }
    // Below LEVEL_LOCK the challenges are closed and rounds count nothing.
    bool locked() const;
    int activeChallengeCount() const { return 0; }

    // One finished round at `location`: its payout and its bet. Called by the table once per round
    // in its daily-goals check.
    void tryAddSpinProgress(const LocationContext& location, int amount, int currentBet);
    // Rebuilds the set of challenges that apply now and picks the one the lobby shows.
    void checkActiveChallenges(bool highest = true);

private:
    bool _initialized = false;
    std::string _currentDisplayId;

    static std::unique_ptr<TimedChallengeManager> _instance;
};
