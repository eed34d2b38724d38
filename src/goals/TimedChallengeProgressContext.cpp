/*
 * Works out what a progress record's few stored fields mean: its picture address, whether its
 * challenge is still stored or active, and how far along it is. The record holds no pointer to its
 * challenge; each call looks it up by id in TimedChallengeManager, and a missing manager counts as
 * a missing challenge.
 */
#include "goals/TimedChallengeProgressContext.h"

#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeManager.h"

std::string TimedChallengeProgressContext::badgeUrl() const {
    if (bUrl.empty()) return {};
    return TimedChallengeManager::badgeUrlPrefix() + bUrl;
}

void TimedChallengeProgressContext::setBadgeUrl(const std::string& url) {
    // "a/b/gold.svg" is kept as "gold.svg"; an address ending in "/" leaves an empty name, for
    // which badgeUrl returns "".
    const std::size_t slash = url.rfind('/');
    bUrl = slash == std::string::npos ? url : url.substr(slash + 1);
}

const TimedChallengeContext* TimedChallengeProgressContext::challengeContext() const {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    return manager != nullptr ? manager->storedChallengeById(id) : nullptr;
}

bool TimedChallengeProgressContext::isAnActiveChallenge() const {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    return manager != nullptr && manager->activeChallengeById(id) != nullptr;
}

double TimedChallengeProgressContext::progressPercentage() const {
    // Checked before the lookup so a finished record still reads 1 after its challenge has left
    // the stored list.
    if (isComplete()) return 1.0;
    const TimedChallengeContext* challenge = challengeContext();
    if (challenge == nullptr) return 0.0;
    const GoalContext* goal = challenge->getGoalByLevel(bl);
    if (goal == nullptr || goal->Quantity() <= 0) return 0.0;
    // The cast avoids integer division: 3 of 4 gives 0.75, not 0. The result is not capped at 1.
    return static_cast<double>(p) / goal->Quantity();
}
