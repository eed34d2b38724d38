#pragma once

// The themed rooms, in the numbering the saved data uses ("lastLocation", goal bindings).
// Display names and achievement prefixes are fixed tables (LocationContextExtensions).
enum class Location : int {
    NONE = 0,
    SEA_OF_TREASURES = 1,
    CLASSIC = 2,
    NEANDERTHAL = 3,
    OLD_GROVE = 4,
    OMEGA_CENTAURI = 5,
    THE_LOST_CITY = 6,
    HRODIJORD = 7,
    FRONTIER = 8,
    CARAVAN = 9,
};
inline constexpr int kLocationCount = 10;

// Member name ("OLD_GROVE"); "" outside the enumeration.
const char* toString(Location location);
