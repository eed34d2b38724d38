#pragma once

#include "app/SettingsContext.h"
#include "engine/Ease.h"

#include <string>

namespace velmora::system {

class SettingsContextExtensions {
public:
    // Text the settings screen shows ("BOUNCE IN STAGGERED"); "" outside the enumeration.
    static std::string asString(AnimationStyles style);
    // Curve the ball's entry uses; linear outside the enumeration.
    static engine::EaseType toEaseType(AnimationStyles style);
    // Seconds between two drawn balls: 0.2 at NORMAL, 0.1 at any other speed.
    static float getDelay(GameSpeeds speed);

    // The style's name flags (see AnimationStyles).
    static bool isStaggered(AnimationStyles style);
    static bool isRainbow(AnimationStyles style);
    static bool isScatter(AnimationStyles style);
};

}  // namespace velmora::system
