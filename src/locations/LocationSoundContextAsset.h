#pragma once

#include "engine/Json.h"

#include <string>
#include <vector>

// Shared design asset with the rising per-match clips of a table (clip names).
class LocationSoundContextAsset {
public:
    LocationSoundContextAsset() = default;
    explicit LocationSoundContextAsset(std::vector<std::string> ballSounds)
        : _ballSounds(std::move(ballSounds)) {}

    const std::vector<std::string>& ballSounds() const { return _ballSounds; }

    JSON_FIELDS(_ballSounds)

private:
    std::vector<std::string> _ballSounds;
};
