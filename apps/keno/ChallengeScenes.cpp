/*
 * Opens one of the challenge screens by scene name, once the post-login sequence is complete and
 * the challenge manager exists. Until then drive returns false and changes nothing, so the caller
 * repeats it every frame and stops at the first true.
 */
#include "ChallengeScenes.h"

#include "app/PostLoginManager.h"
#include "engine/Log.h"
#include "goals/TimeChallengeRewardPopup.h"
#include "goals/TimedChallengeBadgePopup.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengePopup.h"

#include <algorithm>

namespace ChallengeScenes {

bool handles(const std::string& scene) {
    return scene == "challenges" || scene == "challenge-badges" || scene == "challenge-reward";
}

bool drive(const std::string& scene) {
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    if (!velmora::system::PostLoginManager::instance()->Complete() || manager == nullptr) return false;
    // The last branch takes every other name, so a scene has to pass handles before it gets here.
    if (scene == "challenges") {
        TimedChallengePopup::open();
    } else if (scene == "challenge-badges") {
        TimedChallengeBadgePopup::open(false);
    } else {
        manager->checkActiveChallenges(true);
        TimedChallengeContext* shown = manager->activeChallengeById(manager->currentDisplayId());
        if (shown == nullptr) {
            engine::Log::warn("keno: --scene challenge-reward needs an active challenge; none is");
            // True although nothing opened: it ends the retries, so the warning is logged once and
            // not every frame.
            return true;
        }
        // Capped at 2: a collected level of 3 still asks for the amounts of level 2.
        const int level = std::min(shown->progress()->collectedBadgeLevel(), 2);
        // Shown, not paid: the scene is for looking at.
        TimeChallengeRewardPopup::open(*shown, shown->getRewardAmount(level, RewardType::COINS),
                                       shown->getRewardAmount(level, RewardType::POWERUPS), nullptr, nullptr);
    }
    return true;
}

}  // namespace ChallengeScenes
