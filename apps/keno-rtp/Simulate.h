#pragma once

#include <cstdint>

// Monte Carlo of the table's base round (its draw and its payout; no red balls, no forced wins).
struct SimulationResult {
    std::int64_t rounds = 0;
    double returnToPlayer = 0;  // fraction of 1
    double halfWidth99 = 0;     // 99 % confidence half-width of returnToPlayer
    double hitRate = 0;         // fraction of rounds paying more than 0
    double seconds = 0;
    double roundsPerSecond = 0;
};

// Each thread draws with its own generator, seeded from `seed` and the thread's index, so a run is
// reproducible for a given seed and thread count.
SimulationResult simulateRounds(int picks, int bet, std::int64_t rounds, std::uint64_t seed, int threads);
