/*
 * Translates Location values into fixed display names and achievement prefixes, and display names
 * back into values. Both directions use one table, so they can't drift apart. Lookups by value go
 * through a single range-checked helper, and the profile's counter keys are built from the prefix
 * it returns.
 */
#include "locations/LocationContextExtensions.h"

#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"

#include <array>

namespace {

struct LocationNames {
    const char* displayName;
    const char* achievementPrefix;
};

// Indexed by Location value.
constexpr std::array<LocationNames, kLocationCount> kNames = {{
    {"", ""},
    {"Sea of Treasures", "fish"},
    {"Classic", "classic"},
    {"Neanderthal", "neanderthal"},
    {"Old Grove", "tree"},
    {"Omega Centauri", "space"},
    {"The Lost City", "city"},
    {"Hrodijord", "hrodi"},
    {"Frontier", "frontier"},
    {"Caravan", "caravan"},
}};

// Values outside 1…kLocationCount − 1 fall back to the empty entry 0, so a bad value yields "" and
// doesn't index past the array.
const LocationNames& names(Location location) {
    const int value = static_cast<int>(location);
    return value > 0 && value < kLocationCount ? kNames[static_cast<std::size_t>(value)] : kNames[0];
}

}  // namespace

std::string LocationContextExtensions::getDisplayName(Location location) {
    return names(location).displayName;
}

std::string LocationContextExtensions::getAchievementPrefix(Location location) {
    return names(location).achievementPrefix;
}

std::string LocationContextExtensions::achievementKey(Location location, std::string_view suffix) {
    // A location without a prefix yields the bare suffix, for example "_collected".
    return getAchievementPrefix(location) + std::string(suffix);
}

const AchievementContext* LocationContextExtensions::achievementByTrait(const LocationContext& location,
                                                                        std::string_view trait) {
    for (const AchievementContext& achievement : location.achievements()) {
        // The pointer refers into the location's own vector: it dangles once that location is
        // destroyed or its achievements are replaced.
        if (achievement.trait() == trait) return &achievement;
    }
    return nullptr;
}

Location LocationContextExtensions::toLocation(std::string_view displayName) {
    // The scan skips the empty entry 0, so "" matches nothing and ends at NONE like an unknown
    // name.
    for (int value = 1; value < kLocationCount; ++value) {
        if (displayName == kNames[static_cast<std::size_t>(value)].displayName)
            return static_cast<Location>(value);
    }
    return Location::NONE;
}
