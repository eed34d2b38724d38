#pragma once

#include <functional>

// The bonus wheel. Until its screen exists the opener's onComplete runs at the start of the next
// frame; the wheel's own reward display is what records meter tier 3, so the tier stays claimable.
class BonusWheelPopup {
public:
    static void open(std::function<void()> onComplete);
};
