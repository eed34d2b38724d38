/*
 * Gives the enumeration name of a bonus game as text.
 */
#include "locations/minigames/MiniGameContext.h"

const char* toString(MiniGameContext::MiniGame miniGame) {
    using M = MiniGameContext::MiniGame;
    // There is no default case, so compilers that check enum switches can warn about a missing
    // member; a value such as 9 falls through to the last return.
    switch (miniGame) {
        case M::NONE: return "NONE";
        case M::SEA_OF_TREASURES: return "SEA_OF_TREASURES";
        case M::OLD_GROVE: return "OLD_GROVE";
        case M::OMEGA_CENTAURI: return "OMEGA_CENTAURI";
        case M::THE_LOST_CITY: return "THE_LOST_CITY";
        case M::HRODIJORD: return "HRODIJORD";
        case M::FRONTIER: return "FRONTIER";
        case M::CARAVAN: return "CARAVAN";
        case M::NEANDERTHAL: return "NEANDERTHAL";
    }
    return "";
}
