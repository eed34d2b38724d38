#pragma once

#include <cstdint>

namespace engine {

// The game's random generators. Seeded from the OS at start; tests seed them for repeatable runs.
// Not for secrets: device identities and keys come from the OS generator directly.
//
// Two streams: the main one decides what happens (draws, red balls, auto-picks, rewards); the cosmetic
// one only how it looks (ball spin, particle paths, animation offsets). Looks depend on frame rate and
// on whether anything is drawn at all, so they must never shift the outcomes: with one seed a round
// comes out the same at every speed and in instant play.
class Random {
public:
    // The cosmetic stream.
    static float cosmeticValue();
    static float cosmeticRange(float minInclusive, float maxInclusive);

    // Uniform in [0, 1], both ends included.
    static float value();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    // Seeds both streams (the cosmetic one from a derivation of the same seed).
    static void seed(std::uint64_t seed);
    // Back to an unpredictable seed.
    static void reseedFromOs();
};

}  // namespace engine
