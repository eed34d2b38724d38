#pragma once

#include "engine/Json.h"

#include <vector>

// The table's red-ball odds: the chance that a drawn ball is red, by the number of picks (0…20).
// Scene data of the table: the prefab starts from defaults() and a scene or designer file may carry
// other values.
class KenoGameOddsContext {
public:
    static constexpr int ENTRIES = 21;

    // Used while no powerup is running.
    std::vector<float> miniGameOdds;
    // Used while a powerup is running.
    std::vector<float> miniGameRedOdds;

    static KenoGameOddsContext defaults();

    // Chance for a pick count; a count the lists do not cover has no red balls.
    float chance(int picks, bool powerupActive) const;

    JSON_FIELDS(miniGameOdds, miniGameRedOdds)
};
