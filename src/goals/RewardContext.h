#pragma once

#include "engine/Json.h"

#include <string>

enum class RewardType : int { NONE = 0, COINS = 1, POWERUPS = 2 };

const char* toString(RewardType type);

// What collecting one badge level of a challenge pays.
class RewardContext {
public:
    // "coins" → COINS, "powerups" → POWERUPS, anything else NONE (ignored).
    RewardType ItemType() const;
    int Quantity() const { return quantity; }
    const std::string& Metadata() const { return metadata; }
    int ChallengeLevel() const { return challengeLevel; }

    std::string itemType;
    int quantity = 0;
    std::string metadata;
    int challengeLevel = 0;

    JSON_FIELDS(itemType, quantity, metadata, challengeLevel)
};
