#pragma once

// Badge level of one achievement; the member name is the rank text the player sees ("GOLD").
enum class BadgeColor : int {
    NONE = 0,
    BRONZE = 1,
    SILVER = 2,
    GOLD = 3,
    DIAMOND = 4,
};

// "NONE", "BRONZE", … "DIAMOND"; "" outside the enumeration.
const char* toString(BadgeColor color);
