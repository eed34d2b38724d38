/*
 * Names the reward types and derives a reward's type from its text.
 */
#include "goals/RewardContext.h"

const char* toString(RewardType type) {
    switch (type) {
        case RewardType::NONE: return "NONE";
        case RewardType::COINS: return "COINS";
        case RewardType::POWERUPS: return "POWERUPS";
    }
    return "UNKNOWN";
}

// The match is exact and case-sensitive, so "Coins" gives NONE.
RewardType RewardContext::ItemType() const {
    if (itemType == "coins") return RewardType::COINS;
    if (itemType == "powerups") return RewardType::POWERUPS;
    return RewardType::NONE;
}
