/*
 * Estimates the base round's return by drawing rounds on several threads and counting how many
 * gave each number of matches. Each worker fills a tally of its own, so no locking is needed, and
 * the tallies are added up once all workers have joined. Payouts are applied to the summed counts
 * afterwards.
 */
#include "Simulate.h"

#include "keno/KenoPayouts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The SplitMix64 step, which turns neighbouring inputs such as 1 and 2 into unrelated outputs. The
// unsigned arithmetic wraps around by definition.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Tally {
    std::int64_t rounds = 0;
    // Rounds by match count: the payout follows from it, so the threads only count.
    std::array<std::int64_t, KenoPayouts::MAX_PICKS + 1> byMatches{};
};

// Needs picks between 0 and MAX_PICKS: a draw can share at most that many numbers with the picked
// set, which keeps the index inside the array.
KENO_POPCOUNT_CLONES void runShare(int picks, std::int64_t rounds, std::uint64_t seed, Tally& tally) {
    KenoPayouts::FastRandom random(seed);
    std::vector<int> numbers(static_cast<std::size_t>(picks));
    // Every fixed set of picks has the same odds; 1…picks keeps the run reproducible.
    for (int i = 0; i < picks; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
    const KenoPayouts::NumberSet picked(numbers);
    for (std::int64_t r = 0; r < rounds; ++r) {
        ++tally.byMatches[static_cast<std::size_t>(KenoPayouts::drawSet(random).countCommon(picked))];
    }
    tally.rounds = rounds;
}

}  // namespace

SimulationResult simulateRounds(int picks, int bet, std::int64_t rounds, std::uint64_t seed, int threads) {
    threads = std::max(1, threads);
    // No worker is left without a round: 3 rounds on 8 threads use 3 workers. Zero rounds still
    // use one.
    if (rounds < threads) threads = static_cast<int>(std::max<std::int64_t>(1, rounds));
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    const auto started = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            // The first workers take the remainder: 10 rounds on 4 threads split into 3, 3, 2 and
            // 2.
            const std::int64_t share = rounds / threads + (t < rounds % threads ? 1 : 0);
            // The index is mixed before the XOR; otherwise seed 0 with index 1 and seed 3 with
            // index 0 would both give 2 and share a stream.
            const std::uint64_t threadSeed = mix(seed ^ mix(static_cast<std::uint64_t>(t) + 1));
            workers.emplace_back(runShare, picks, share, threadSeed,
                                 std::ref(tallies[static_cast<std::size_t>(t)]));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::array<std::int64_t, KenoPayouts::MAX_PICKS + 1> byMatches{};
    for (const Tally& tally : tallies) {
        for (std::size_t m = 0; m < byMatches.size(); ++m) byMatches[m] += tally.byMatches[m];
    }
    SimulationResult result;
    result.rounds = rounds;
    result.seconds = seconds;
    result.roundsPerSecond = seconds > 0 ? static_cast<double>(rounds) / seconds : 0;
    // Leaves the rates at 0 instead of dividing by zero.
    if (rounds <= 0) return result;

    long double sum = 0, sumSquares = 0;
    std::int64_t hits = 0;
    for (int m = 0; m <= picks; ++m) {
        const std::int64_t count = byMatches[static_cast<std::size_t>(m)];
        const std::int64_t paid = KenoPayouts::payout(picks, m, bet);
        const long double ratio = static_cast<long double>(paid) / bet;
        sum += ratio * count;
        sumSquares += ratio * ratio * count;
        if (paid > 0) hits += count;
    }
    const long double n = static_cast<long double>(rounds);
    const long double mean = sum / n;
    const long double variance =
        rounds > 1 ? std::max<long double>(0, (sumSquares - n * mean * mean) / (n - 1)) : 0;
    // Two-sided 99 % normal quantile.
    constexpr long double z99 = 2.5758293035489004L;
    result.returnToPlayer = static_cast<double>(mean);
    result.halfWidth99 = static_cast<double>(z99 * std::sqrt(variance / n));
    result.hitRate = static_cast<double>(static_cast<long double>(hits) / n);
    return result;
}
