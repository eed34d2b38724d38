#pragma once

#include "engine/Json.h"
#include "locations/BadgeColor.h"

#include <optional>
#include <string>
#include <vector>

// One achievement of a location: a profile counter (the full key in `trait`, e.g. "frontier_pick")
// with four ascending thresholds, one per badge level BRONZE…DIAMOND.
class AchievementContext {
public:
    using BadgeColor = ::BadgeColor;

    AchievementContext() = default;
    AchievementContext(std::string name, std::string description, std::vector<int> requirement,
                       std::string trait);

    const std::string& name() const { return _name; }
    const std::string& description() const { return _description; }
    const std::vector<int>& requirement() const { return _requirement; }
    const std::string& trait() const { return _trait; }
    void setName(std::string name) { _name = std::move(name); }
    void setDescription(std::string description) { _description = std::move(description); }
    void setRequirement(std::vector<int> requirement) { _requirement = std::move(requirement); }
    void setTrait(std::string trait) { _trait = std::move(trait); }

    // --- from a given counter value (nullopt: the profile has no such counter) -----------
    // 1 + the highest threshold index the counter reaches; NONE without a counter or below the first.
    BadgeColor badgeColorFor(std::optional<int> counter) const;
    // The counter clamped to 0…last threshold (0 without a counter).
    int currentProgressFor(std::optional<int> counter) const;
    // The next threshold to reach, or the last one once DIAMOND is reached.
    int currentRequirementFor(std::optional<int> counter) const;

    // --- from the player's counter (UserInfo's achievement counters) ---------------------
    std::optional<int> counter() const;
    BadgeColor badgeColor() const { return badgeColorFor(counter()); }
    // badgeColor + 1; DIAMOND stays DIAMOND.
    BadgeColor nextBadgeColor() const;
    int currentProgress() const { return currentProgressFor(counter()); }
    int currentRequirement() const { return currentRequirementFor(counter()); }
    // Bonus coins per free collect for the current badge: MainGame's achievementRewards at
    // badgeColor − 1; 0 for NONE (or when the list is too short).
    int bonusAmount() const;
    // The highest threshold (0 when none is authored).
    int lastRequirement() const;

    static BadgeColor nextBadgeColor(BadgeColor color);

    JSON_FIELDS(_name, _description, _requirement, _trait)

private:
    std::string _name;
    std::string _description;
    std::vector<int> _requirement;
    std::string _trait;
};
