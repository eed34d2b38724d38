/*
 * Turns a badge level into fixed text; the return after the switch catches numbers cast from
 * outside the enumeration.
 */
#include "locations/BadgeColor.h"

const char* toString(BadgeColor color) {
    switch (color) {
        case BadgeColor::NONE: return "NONE";
        case BadgeColor::BRONZE: return "BRONZE";
        case BadgeColor::SILVER: return "SILVER";
        case BadgeColor::GOLD: return "GOLD";
        case BadgeColor::DIAMOND: return "DIAMOND";
    }
    return "";
}
