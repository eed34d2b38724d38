#include "engine/Random.h"

#include <random>

namespace engine {

namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
}  // namespace

float Random::value() {
    // 24 bits give every float step in [0, 1], and 1 itself is reachable.
    const std::uint64_t bits = generator()() >> 40;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(generator()));
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * value();
}

void Random::seed(std::uint64_t s) { generator().seed(s); }

void Random::reseedFromOs() {
    std::random_device rd;
    generator().seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

}  // namespace engine
