#pragma once

#include "engine/Math.h"
#include "locations/BadgeColor.h"

#include <cstdint>
#include <string>

class AchievementContext;
class LocationContext;

// A colour as the art tools write it: 0…255 per channel.
struct Color32 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    friend bool operator==(Color32 x, Color32 y) = default;
    engine::Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

class AchievementContextExtensions {
public:
    // The rank text's vertical gradient for a badge level; white over white for NONE and for any
    // value outside the enumeration.
    static void getRankGradient(BadgeColor color, Color32& topColor, Color32& bottomColor);
    // The picture of the achievement's current badge on its location's sheet: index badgeColor × 5 +
    // the achievement's place in the location's list ("" when the achievement is not the location's
    // or the location has no sheet).
    static std::string getCurrentBadgeSprite(const AchievementContext& achievement,
                                             const LocationContext& location);
    // The same for a given badge level (the screens show the next or a past badge too).
    static std::string badgeSprite(const AchievementContext& achievement, const LocationContext& location,
                                   BadgeColor color);
};
