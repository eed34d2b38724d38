#pragma once

#include "engine/Clock.h"
#include "engine/Json.h"
#include "goals/ConditionalizedPushedContext.h"
#include "goals/GoalContext.h"
#include "goals/RewardContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TimedChallengeProgressContext;

// One server-fed challenge: three goals (one per badge level), their rewards, where it counts and,
// through its conditions, when and for whom.
class TimedChallengeContext : public ConditionalizedPushedContext {
public:
    enum class BadgeLevel : int { LEVEL_0 = 0, LEVEL_1 = 1, LEVEL_2 = 2, MAX = 3 };

    static constexpr const char* EVENT_SPIN = "spin_count";
    static constexpr const char* EVENT_WIN = "spin_and_win_count";
    static constexpr const char* EVENT_WINNINGS = "win_amount";

    // The identity progress is kept under: the base id followed by the active condition's id.
    std::string Id(const ConditionSubject& subject) const;
    std::string Id() const { return Id(ConditionSubject::current()); }
    const std::string& BaseId() const { return id; }
    // Whether progress kept under `identity` is this challenge's, under any of its conditions (a
    // player who changed level band or purchaser status since earning it has another identity now).
    bool hasIdentity(const std::string& identity) const;
    const std::string& DisplayName() const { return displayName; }
    const std::string& Targets() const { return targets; }
    const std::string& DisplayTarget() const { return displayTarget; }
    const std::string& BadgeUrl() const { return badgeUrl; }
    const std::vector<RewardContext>& Rewards() const { return rewards; }
    const std::vector<GoalContext>& Goals() const { return goals; }
    int LevelsCount() const { return levelsCount; }

    // The progress record of the current identity, fetched again when the identity changed.
    std::shared_ptr<TimedChallengeProgressContext> progress() const;
    // End of the active condition's window, or nothing.
    std::optional<engine::DateTime> endDateTime() const;

    // The first goal for min(level, 2), or null.
    const GoalContext* getGoalByLevel(int level) const;
    std::vector<const RewardContext*> getRewardsByLevel(int level) const;
    int getRewardAmount(int level, RewardType type) const;
    // Whether a round at the location with that display name counts (empty targets: everywhere).
    bool targetsLocation(const std::string& locationDisplayName) const;

    std::string id;
    std::string displayName;
    std::string targets;
    std::string displayTarget;
    std::string badgeUrl;
    std::vector<RewardContext> rewards;
    std::vector<GoalContext> goals;
    int levelsCount = 0;

    JSON_FIELDS(conditions, id, displayName, targets, displayTarget, badgeUrl, rewards, goals, levelsCount)

private:
    mutable std::string _lastCheckedDateTimeId;
    mutable std::shared_ptr<TimedChallengeProgressContext> _progress;
    mutable std::optional<engine::DateTime> _endDateTime;
    mutable bool _endDateTimeKnown = false;
};
