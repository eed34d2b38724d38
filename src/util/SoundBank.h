#pragma once

#include "util/SoundManager.h"

#include <string>
#include <vector>

// The game's sound effects, synthesised in code: short clicks, chimes, a rising scale for matched
// numbers, a fanfare for big wins. Mono float samples at the given rate.
class SoundBank {
public:
    // The clip name of each SoundManager::Sound, in enumeration order (what SoundManager::sounds holds).
    static std::vector<std::string> clipNames();
    // The placeholder ad's music (not one of the Sounds; the window's audio registers it by this
    // name): a seamless loop of kVideoLoopSeconds, replayed while an ad plays.
    static constexpr const char* kVideoLoopClip = "VIDEO_LOOP";
    static constexpr double kVideoLoopSeconds = 3.2;
    // Any clip name gives a sound: the enumeration's names have their own; a name ending in a number
    // (a location's ball sounds, "sea_match_3") is that step of a rising scale; anything else a chime
    // pitched from the name.
    static std::vector<float> synthesize(const std::string& clipName, int sampleRate);
};
