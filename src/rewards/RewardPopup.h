#pragma once

#include <functional>

// The reward popup: coins (and powerups) fly to the bars, then the player closes it.
// Until its screen exists the openers get their callbacks at the start of the next frame, first
// onParticlesComplete (the credit) and then onClose, so every reward flow already pays out.
class RewardPopup {
public:
    using Action = std::function<void()>;

    // Coins and powerups.
    static void open(int coinAmount, int powerupAmount, Action onParticlesComplete, Action onClose);
    // The free collect: coins plus a separately titled line of bonus coins.
    static void openCollect(int coinAmount, int bonusAmount, Action onParticlesComplete, Action onClose);

private:
    static void deliver(Action onParticlesComplete, Action onClose);
};
