#pragma once

#include "engine/Json.h"

#include <string>
#include <utility>
#include <vector>

// Timed-challenge progress and the player's server tags, carried inside the profile document.
// Progress records are kept as the JSON objects the server and the device wrote ("id", "bl", "p",
// "cUtc", "bUrl", "c"), so every record survives a save untouched until the challenge tracker reads
// them into its own type.
class Collections {
public:
    const std::vector<engine::Json>& timedChallengeProgress() const { return _timedChallengeProgress; }
    std::vector<engine::Json>& timedChallengeProgress() { return _timedChallengeProgress; }
    const std::vector<std::string>& tags() const { return _tags; }
    void setTags(std::vector<std::string> tags) { _tags = std::move(tags); }

    bool operator==(const Collections&) const = default;

    JSON_FIELDS(_timedChallengeProgress, _tags)

private:
    std::vector<engine::Json> _timedChallengeProgress;
    std::vector<std::string> _tags;
};
