#pragma once

#include <cstdint>

namespace engine {

// The game's one random generator. Seeded from the OS at start; tests seed it for repeatable runs.
// Not for secrets: device identities and keys come from the OS generator directly.
class Random {
public:
    // Uniform in [0, 1], both ends included.
    static float value();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    static void seed(std::uint64_t seed);
    // Back to an unpredictable seed.
    static void reseedFromOs();
};

}  // namespace engine
