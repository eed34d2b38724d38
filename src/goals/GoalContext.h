#pragma once

#include "engine/Json.h"

#include <optional>
#include <string>

// One goal of a timed challenge: what counts and how much of it earns the next badge.
class GoalContext {
public:
    const std::string& EventName() const { return eventName; }
    const std::string& DisplayTitle() const { return displayTitle; }
    int Quantity() const { return quantity; }
    const std::string& RequirementType() const { return requirementType; }
    const std::string& RequirementValue() const { return requirementValue; }
    int ChallengeLevel() const { return challengeLevel; }
    int NotifInterval() const { return notifInterval; }
    // The minimum bet with a "min_bet" requirement, else 0.
    int MinBet() const { return parsedMinBet().value_or(0); }
    // Nothing when a "min_bet" requirement is not a whole number the game can use.
    std::optional<int> parsedMinBet() const;

    std::string eventName;
    std::string displayTitle;
    int quantity = 0;
    std::string requirementType;
    std::string requirementValue;
    int challengeLevel = 0;
    int notifInterval = 0;

    JSON_FIELDS(eventName, displayTitle, quantity, requirementType, requirementValue, challengeLevel,
                notifInterval)
};
