#pragma once

#include "engine/Json.h"

// What a meter tier pays: coins as a percentage of the player's collect bonus, and powerups.
struct DailyTierRewardContext {
    int _coins = 0;
    int _powerups = 0;

    int CoinsPercent() const { return _coins; }
    int Powerups() const { return _powerups; }

    JSON_FIELDS(_coins, _powerups)
};
