#include "goals/TimeChallengeRewardPopup.h"

#include "rewards/RewardPopup.h"

void TimeChallengeRewardPopup::open(const TimedChallengeContext& /*challenge*/, int coinAmount, int powerupAmount,
                                    Action onParticlesComplete, Action onClose) {
    RewardPopup::open(coinAmount, powerupAmount, std::move(onParticlesComplete), std::move(onClose));
}
