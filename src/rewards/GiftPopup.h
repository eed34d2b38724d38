#pragma once

#include <functional>

// The gift popup: a present opens, its coins and powerups fly to the bars. Until its screen exists
// the openers get their callbacks at the start of the next frame, first onParticles (the credit) and
// then onClose, so every gift flow already pays out.
class GiftPopup {
public:
    enum class GiftType : int { NONE = 0, DAILYGOALS_METER_1 = 1, DAILYGOALS_METER_2 = 2 };
    using Action = std::function<void()>;

    static void open(GiftType type, int coins, int powerups, Action onParticles, Action onClose);
    // Whether a gift is on screen now (a sequence that pays tier after tier waits for it).
    static bool isOpenAndActive();
};
