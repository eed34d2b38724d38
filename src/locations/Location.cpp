/*
 * Turns a room into its member name. The switch has no default, so compilers that check enum
 * switches can point out a new room left out here; the last return catches numbers cast from
 * outside the enumeration.
 */
#include "locations/Location.h"

const char* toString(Location location) {
    switch (location) {
        case Location::NONE: return "NONE";
        case Location::SEA_OF_TREASURES: return "SEA_OF_TREASURES";
        case Location::CLASSIC: return "CLASSIC";
        case Location::NEANDERTHAL: return "NEANDERTHAL";
        case Location::OLD_GROVE: return "OLD_GROVE";
        case Location::OMEGA_CENTAURI: return "OMEGA_CENTAURI";
        case Location::THE_LOST_CITY: return "THE_LOST_CITY";
        case Location::HRODIJORD: return "HRODIJORD";
        case Location::FRONTIER: return "FRONTIER";
        case Location::CARAVAN: return "CARAVAN";
    }
    return "";
}
