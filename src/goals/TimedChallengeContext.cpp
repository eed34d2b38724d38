/*
 * Works out which identity a challenge has right now, from its base id and the active condition,
 * and looks up its progress and end date under that identity. Both answers are cached in mutable
 * fields and compared with the identity on each call, so a change of condition is picked up
 * without a reset. The level lookups are plain scans of the goal and reward lists.
 */
#include "goals/TimedChallengeContext.h"

#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeProgressContext.h"

#include <algorithm>
#include <climits>

std::string TimedChallengeContext::Id(const ConditionSubject& subject) const {
    const Condition* condition = activeCondition(subject);
    return condition != nullptr ? id + std::to_string(condition->Id()) : id;
}

bool TimedChallengeContext::hasIdentity(const std::string& identity) const {
    if (identity == id) return true;
    // The prefix test turns away foreign identities before any string is built. With base id "7"
    // and a condition numbered 12, both "7" and "712" are accepted.
    if (identity.size() <= id.size() || identity.compare(0, id.size(), id) != 0) return false;
    return std::any_of(conditions.begin(), conditions.end(), [&](const Condition& condition) {
        return identity == id + std::to_string(condition.Id());
    });
}

std::shared_ptr<TimedChallengeProgressContext> TimedChallengeContext::progress() const {
    const std::string identity = Id();
    if (!_progress || _progress->challengeId() != identity) {
        TimedChallengeManager* manager = TimedChallengeManager::instance();
        _progress = manager != nullptr ? manager->getOrCreateProgressById(identity)
                                       : std::make_shared<TimedChallengeProgressContext>(identity);
    }
    return _progress;
}

std::optional<engine::DateTime> TimedChallengeContext::endDateTime() const {
    const ConditionSubject subject = ConditionSubject::current();
    const std::string identity = Id(subject);
    // Having no end date is a valid answer, so a separate flag records that the lookup was done.
    if (!_endDateTimeKnown || identity != _lastCheckedDateTimeId) {
        _lastCheckedDateTimeId = identity;
        _endDateTimeKnown = true;
        const Condition* condition = activeCondition(subject);
        _endDateTime = condition != nullptr ? condition->endDateTime() : std::nullopt;
    }
    return _endDateTime;
}

const GoalContext* TimedChallengeContext::getGoalByLevel(int level) const {
    // Level 3, a finished challenge, is held to 2 and gets the last goal. Reward lookups compare
    // the level exactly and do not clamp.
    const int wanted = std::clamp(level, 0, 2);
    for (const GoalContext& goal : goals) {
        if (goal.ChallengeLevel() == wanted) return &goal;
    }
    return nullptr;
}

std::vector<const RewardContext*> TimedChallengeContext::getRewardsByLevel(int level) const {
    std::vector<const RewardContext*> out;
    for (const RewardContext& reward : rewards) {
        if (reward.ChallengeLevel() == level) out.push_back(&reward);
    }
    return out;
}

int TimedChallengeContext::getRewardAmount(int level, RewardType type) const {
    // The sum is 64-bit so that it cannot wrap: two rewards of 2,000,000,000 give 4,000,000,000
    // and return as INT_MAX.
    long long sum = 0;
    for (const RewardContext* reward : getRewardsByLevel(level)) {
        if (reward->ItemType() == type && reward->Quantity() > 0) sum += reward->Quantity();
    }
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

bool TimedChallengeContext::targetsLocation(const std::string& locationDisplayName) const {
    return targets.empty() || targets.find(locationDisplayName) != std::string::npos;
}
