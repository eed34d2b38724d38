/*
 * Draws uniform floats and integers from two static 64-bit Mersenne Twister engines, each built
 * from an OS seed on first use and reseeded in place by the seeding methods. Every draw advances
 * its engine, so one extra call on the main stream changes all later outcomes for a given seed.
 */
#include "engine/Random.h"

#include <random>

namespace engine {

namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
std::mt19937_64& cosmeticGenerator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
// Far from the main seed so the two streams never run in step.
constexpr std::uint64_t kCosmeticSeedOffset = 0x9e3779b97f4a7c15ULL;

float unitFrom(std::mt19937_64& g) {
    // 24 bits give every float step in [0, 1], and 1 itself is reachable.
    const std::uint64_t bits = g() >> 40;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}
}  // namespace

float Random::value() { return unitFrom(generator()); }

float Random::cosmeticValue() { return unitFrom(cosmeticGenerator()); }

float Random::cosmeticRange(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * cosmeticValue();
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both of its bounds, hence the minus one: range(0, 6) gives 0 to 5.
    std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(generator()));
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * value();
}

void Random::seed(std::uint64_t s) {
    generator().seed(s);
    cosmeticGenerator().seed(s ^ kCosmeticSeedOffset);
}

void Random::reseedFromOs() {
    std::random_device rd;
    // random_device yields 32 bits a call, so two draws fill the high and low halves of the seed.
    generator().seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    cosmeticGenerator().seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

}  // namespace engine
