#pragma once

#include <functional>

class TimedChallengeContext;

// The reward of one earned badge: the badge flies onto its rank, then the reward panel counts the
// coins and powerups.
class TimeChallengeRewardPopup {
public:
    using Action = std::function<void()>;
    static void open(const TimedChallengeContext& challenge, int coinAmount, int powerupAmount,
                     Action onParticlesComplete, Action onClose);
};
