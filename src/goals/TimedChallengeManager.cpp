#include "goals/TimedChallengeManager.h"

#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

std::unique_ptr<TimedChallengeManager> TimedChallengeManager::_instance;

TimedChallengeManager* TimedChallengeManager::instance() {
    if (!_instance) _instance = std::make_unique<TimedChallengeManager>();
    return _instance.get();
}

void TimedChallengeManager::resetInstance() {
    _instance.reset();
}

bool TimedChallengeManager::locked() const {
    return velmora::data::UserInfo::instance()->Level() < LEVEL_LOCK;
}

void TimedChallengeManager::tryAddSpinProgress(const LocationContext& /*location*/, int /*amount*/,
                                               int /*currentBet*/) {
    if (locked()) return;
    // With no challenge list yet there is nothing for the round to count towards.
    checkActiveChallenges(false);
}

void TimedChallengeManager::checkActiveChallenges(bool /*highest*/) {
    // No challenges: the active set stays empty and the display challenge as it is.
}
