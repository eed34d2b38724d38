#pragma once

#include "locations/Location.h"

#include <string>
#include <string_view>

class AchievementContext;
class LocationContext;

class LocationContextExtensions {
public:
    // Fixed tables: "Old Grove" / "tree" for OLD_GROVE; "" for NONE and anything outside 1…9.
    static std::string getDisplayName(Location location);
    static std::string getAchievementPrefix(Location location);
    // Short forms of the two tables.
    static std::string displayName(Location location) { return getDisplayName(location); }
    static std::string achievementPrefix(Location location) { return getAchievementPrefix(location); }
    // The counter key of a trait suffix at a location: prefix + suffix ("tree" + "_spins").
    static std::string achievementKey(Location location, std::string_view suffix);
    // The first achievement of the location whose trait equals `trait` exactly, or null.
    static const AchievementContext* achievementByTrait(const LocationContext& location,
                                                        std::string_view trait);
    // Inverse of the display-name table, exact: "Classic" → CLASSIC, "classic" → NONE.
    static Location toLocation(std::string_view displayName);
};
