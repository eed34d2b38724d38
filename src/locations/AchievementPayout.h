#pragma once

#include "engine/Json.h"

// The one-off chest reward for completing every achievement of a location.
class AchievementPayout {
public:
    AchievementPayout() = default;
    AchievementPayout(int coins, int powerups) : _coins(coins), _powerups(powerups) {}

    int coins() const { return _coins; }
    int powerups() const { return _powerups; }

    // Adds the coins and powerups to the player's balances.
    void collect() const;

    JSON_FIELDS(_coins, _powerups)

private:
    int _coins = 0;
    int _powerups = 0;
};
