#pragma once

#include "engine/Random.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// For a function whose loop counts matches millions of times (simulations, benchmarks): on x86-64
// it is built twice, with and without the popcount instruction, and the loader picks the build the
// CPU can run. Elsewhere the instruction is either baseline or not there to choose.
#if defined(__x86_64__) && !defined(__POPCNT__) && defined(__linux__) && defined(__GNUC__)
#define KENO_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define KENO_POPCOUNT_CLONES
#endif

// The rules of a Keno round that need no widgets: the pay table, the bet ladder, tickets, the draw of
// twenty numbers and the match count. The table (KenoGame), keno-rtp and the benchmarks all use these,
// so there is one definition of what a round pays.
//
// Draw functions take a random source: any object with `int below(int n)` (uniform in [0, n)) and
// `float value()` (uniform in [0, 1]). The game passes EngineRandom; simulations pass FastRandom.
class KenoPayouts {
public:
    static constexpr int BOARD_NUMBERS = 80;
    static constexpr int DRAWN_NUMBERS = 20;
    static constexpr int MAX_PICKS = 20;
    static constexpr int MAX_TICKETS = 15000;
    // A round is a big win above 5 × the bet and a mega win above 8 × the bet.
    static constexpr int BIG_WIN_FACTOR = 5;
    static constexpr int MEGA_WIN_FACTOR = 8;

    // Multipliers of the bet: row = picks − 1, column = matches (row n has n + 1 entries).
    static const std::vector<std::vector<float>>& table();
    // Bet ladder: entry i opens at player level i + 1.
    static const std::vector<int>& betLadder();
    // The level at which the ladder next offers a larger bet than `level` opens; 0 when it offers none.
    static int nextBetLevel(int level);

    // 0 for any picks/matches outside the table.
    static float multiplier(int picks, int matches);
    // ceil(m × bet) worked in 32-bit float like the table's own multipliers, so large bets round the
    // way the game always has. 64-bit so that designers' tools may try bets beyond the ladder.
    static std::int64_t payout(int picks, int matches, int bet);
    // The smallest match count whose multiplier reaches `desiredMultiplier`; 0 when none does.
    static int matchesForMultiplier(int picks, float desiredMultiplier);
    // Tickets after a bet: one per started 100 coins, kept within 0…MAX_TICKETS.
    static int ticketsAfterBet(int tickets, int bet);
    static bool isBigWin(std::int64_t payout, int bet);
    static bool isMegaWin(std::int64_t payout, int bet);

    // Exact odds from the hypergeometric distribution of 20 numbers drawn out of 80.
    // Chance of exactly `matches` of `picks` numbers being drawn.
    static double matchProbability(int picks, int matches);
    struct Odds {
        // Fractions of 1, not percent.
        double returnToPlayer = 0;
        double hitRate = 0;  // chance that the round pays more than 0
    };
    // Base game only: no red balls, no forced wins. Rounding as payout() does, divided by the bet.
    static Odds exactOdds(int picks, int bet);
    // A room without a bonus game: each drawn ball is red with `redChance`, and a round whose picks
    // caught r red balls pays at least the bet, doubled r times (kept within an int, as the table
    // keeps it). No forced wins.
    static Odds exactClassicOdds(int picks, int bet, double redChance);

    // Numbers 1…80 as bits: membership and match counts without allocating.
    class NumberSet {
    public:
        NumberSet() = default;
        NumberSet(std::uint64_t low, std::uint64_t high) : _bits{low, high} {}
        explicit NumberSet(std::span<const int> numbers) {
            for (int n : numbers) add(n);
        }
        void add(int n) {
            if (n >= 1 && n <= BOARD_NUMBERS) _bits[(n - 1) >> 6] |= std::uint64_t{1} << ((n - 1) & 63);
        }
        bool contains(int n) const {
            return n >= 1 && n <= BOARD_NUMBERS && ((_bits[(n - 1) >> 6] >> ((n - 1) & 63)) & 1u) != 0;
        }
        int count() const { return bitCount(_bits[0], _bits[1]); }
        // Numbers present in both sets.
        int countCommon(const NumberSet& other) const {
            return bitCount(_bits[0] & other._bits[0], _bits[1] & other._bits[1]);
        }
        void clear() { _bits = {}; }
        // Numbers of a draw are always on the board, so no range check; built in registers, without
        // branches, because this runs once per simulated round.
        static NumberSet ofDraw(const std::array<int, DRAWN_NUMBERS>& draw) {
            std::uint64_t low = 0, high = 0;
            for (int n : draw) {
                const auto k = static_cast<unsigned>(n - 1);
                const std::uint64_t bit = std::uint64_t{1} << (k & 63);
                const std::uint64_t inHigh = 0 - static_cast<std::uint64_t>(k >> 6);
                low |= bit & ~inHigh;
                high |= bit & inHigh;
            }
            return NumberSet(low, high);
        }

    private:
        static int bitCount(std::uint64_t low, std::uint64_t high) { return wordBits(low) + wordBits(high); }
        // Plain x86-64 has no popcount instruction, and the compiler's fallback is a library call per
        // word, several times dearer than this shift-and-add ladder. GCC and Clang know the ladder and
        // emit the instruction wherever the function being compiled may use it, which is what
        // KENO_POPCOUNT_CLONES gives a simulation's loop.
        static int wordBits(std::uint64_t x) {
#if defined(__x86_64__) && !defined(__POPCNT__)
            x -= (x >> 1) & 0x5555555555555555ULL;
            x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
            x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
            return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
#else
            return std::popcount(x);
#endif
        }

        std::array<std::uint64_t, 2> _bits{};
    };

    using Draw = std::array<int, DRAWN_NUMBERS>;

    // Twenty distinct numbers in draw order, each a uniform choice among those not yet drawn; returns
    // them as a set, for counting matches.
    template <class Source>
    static NumberSet drawTwenty(Source& source, Draw& out);
    // Twenty distinct numbers as a set only, for simulations that never look at the order: every set
    // of twenty is equally likely, as with drawTwenty, at a fraction of the cost.
    // Inlined into the caller's loop: as a call, its result and the generator's state go through
    // memory every round, which costs a third of the kernel's speed.
    template <class Source>
    [[gnu::always_inline]] static NumberSet drawSet(Source& source);
    // A draw holding exactly min(forceWinners, picks) of the picks. Which draw positions carry a pick
    // is a list of flags (the first forceWinners set) put in random order by a sort whose comparison
    // flips a coin; the picks go in, in the order they were made, at the flagged positions, and every
    // other position is a uniform choice among the unpicked numbers left. forceWinners ≤ 0 is
    // drawTwenty.
    template <class Source>
    static void drawForced(Source& source, std::span<const int> picks, int forceWinners, Draw& out);
    static int countMatches(const Draw& draw, const NumberSet& picks) {
        return NumberSet::ofDraw(draw).countCommon(picks);
    }

    // The game's generator (engine::Random), for the table's own rounds.
    struct EngineRandom {
        int below(int n) { return engine::Random::range(0, n); }
        float value() { return engine::Random::value(); }
    };

    // wyrand: one multiply per 64 bits, no serial chain through the state beyond an add; fast and
    // allocation-free, one per simulation thread. Not for anything a player could exploit.
    class FastRandom {
    public:
        // splitmix64 of the seed, so that neighbouring seeds start far apart. Inline, so that a
        // simulation keeps the state in a register instead of in memory.
        explicit FastRandom(std::uint64_t seed = 0x5eed) {
            std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            _state = z ^ (z >> 31);
        }
        std::uint64_t next() {
            _state += 0xa0761d6478bd642fULL;
            const unsigned __int128 product = static_cast<unsigned __int128>(_state) *
                                              static_cast<unsigned __int128>(_state ^ 0xe7037ed1a0b428dbULL);
            return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
        }
        // 32 random bits; each 64-bit step of the generator serves two calls.
        std::uint32_t next32() {
            if (_spareBits) {
                _spareBits = false;
                return _spare;
            }
            const std::uint64_t bits = next();
            _spare = static_cast<std::uint32_t>(bits);
            _spareBits = true;
            return static_cast<std::uint32_t>(bits >> 32);
        }
        // Lemire's multiply-shift with rejection: exactly uniform, almost never divides.
        int below(int n) {
            const auto range = static_cast<std::uint32_t>(n);
            std::uint64_t m = static_cast<std::uint64_t>(next32()) * range;
            auto low = static_cast<std::uint32_t>(m);
            if (low < range) {
                const std::uint32_t threshold = (0u - range) % range;
                while (low < threshold) {
                    m = static_cast<std::uint64_t>(next32()) * range;
                    low = static_cast<std::uint32_t>(m);
                }
            }
            return static_cast<int>(m >> 32);
        }
        // Same grid as engine::Random::value: 24 bits, both ends reachable.
        float value() { return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1); }

    private:
        std::uint64_t _state = 0;
        std::uint32_t _spare = 0;
        bool _spareBits = false;
    };

private:
    // Board numbers fit a byte; a small pool is cheap to refill every round.
    using Pool = std::array<std::uint8_t, BOARD_NUMBERS>;
    static constexpr Pool kFullPool = [] {
        Pool pool{};
        for (int i = 0; i < BOARD_NUMBERS; ++i) pool[i] = static_cast<std::uint8_t>(i + 1);
        return pool;
    }();
    static const Pool& fullPool() { return kFullPool; }

    // The set-only draw keeps, for each number left in the bag, twice its bit index (number − 1): the
    // byte offset of its mask in kNumberMasks in units of 8, so taking a number from the bag is one
    // load and one OR of a 16-byte mask, with no shifts and no choice between the two words.
    static constexpr Pool kMaskPool = [] {
        Pool pool{};
        for (int i = 0; i < BOARD_NUMBERS; ++i) pool[i] = static_cast<std::uint8_t>(2 * i);
        return pool;
    }();
    // Two 64-bit lanes (SSE2 on x86-64, NEON on ARM): one register per set of numbers.
    using MaskLanes = std::uint64_t __attribute__((vector_size(16)));
    struct NumberMasks {
        MaskLanes mask[BOARD_NUMBERS];
    };
    static constexpr NumberMasks kNumberMasks = [] {
        NumberMasks masks{};
        for (int k = 0; k < BOARD_NUMBERS; ++k) {
            masks.mask[k] =
                k < 64 ? MaskLanes{std::uint64_t{1} << k, 0} : MaskLanes{0, std::uint64_t{1} << (k - 64)};
        }
        return masks;
    }();
    static MaskLanes maskAt(std::uint8_t poolEntry) {
        // Entries are even, so this lands on a whole (aligned) mask.
        return *reinterpret_cast<const MaskLanes*>(reinterpret_cast<const char*>(kNumberMasks.mask) +
                                                   std::size_t{poolEntry} * 8);
    }

    // Stable merge sort of the flags whose every comparison is a fresh coin flip. (A library sort
    // given an inconsistent comparison is undefined; this one just yields some permutation.)
    template <class Source>
    static void coinFlipSort(Source& source, std::array<bool, MAX_PICKS>& flags, int count);
};

template <class Source>
KenoPayouts::NumberSet KenoPayouts::drawTwenty(Source& source, Draw& out) {
    Pool pool = fullPool();
    int size = BOARD_NUMBERS;
    std::uint64_t low = 0, high = 0;
    for (int i = 0; i < DRAWN_NUMBERS; ++i) {
        // The pool is a bag: refilling the hole from the end keeps every remaining number equally
        // likely without shifting the rest.
        const int at = source.below(size);
        const unsigned k = pool[at] - 1u;
        out[i] = pool[at];
        pool[at] = pool[--size];
        const std::uint64_t bit = std::uint64_t{1} << (k & 63);
        const std::uint64_t inHigh = 0 - static_cast<std::uint64_t>(k >> 6);
        low |= bit & ~inHigh;
        high |= bit & inHigh;
    }
    return NumberSet(low, high);
}

template <class Source>
inline KenoPayouts::NumberSet KenoPayouts::drawSet(Source& source) {
    // drawTwenty's bag without writing the order down. With a 64-bit generator the twenty choices
    // take 16 bits each from five steps drawn up front, so the unrolled loop has no bookkeeping and
    // each choice depends on the last only through the bag's memory.
    Pool pool = kMaskPool;
    MaskLanes drawn = {0, 0};
    [[maybe_unused]] std::uint64_t steps[DRAWN_NUMBERS / 4];
    if constexpr (requires { source.next(); }) {
        for (auto& step : steps) step = source.next();
    }
#pragma GCC unroll 20
    for (int i = 0; i < DRAWN_NUMBERS; ++i) {
        const std::uint32_t size = static_cast<std::uint32_t>(BOARD_NUMBERS - i);
        std::uint32_t at;
        if constexpr (requires { source.next(); }) {
            // Multiply-shift with rejection keeps every choice exactly uniform; a rejected chunk
            // (below 65536 mod n: at most n / 65536 of them) is replaced from the generator.
            std::uint32_t m = static_cast<std::uint32_t>((steps[i >> 2] >> (16 * (i & 3))) & 0xffffu) * size;
            while ((m & 0xffffu) < 65536u % size) m = static_cast<std::uint32_t>(source.next() & 0xffffu) * size;
            at = m >> 16;
        } else {
            at = static_cast<std::uint32_t>(source.below(static_cast<int>(size)));
        }
        drawn |= maskAt(pool[at]);
        pool[at] = pool[size - 1];
    }
    return NumberSet(drawn[0], drawn[1]);
}

template <class Source>
void KenoPayouts::coinFlipSort(Source& source, std::array<bool, MAX_PICKS>& flags, int count) {
    std::array<bool, MAX_PICKS> scratch{};
    for (int width = 1; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            const int mid = lo + width < count ? lo + width : count;
            const int hi = lo + 2 * width < count ? lo + 2 * width : count;
            int a = lo, b = mid, o = lo;
            while (a < mid && b < hi) {
                // "right is less than left" with chance one half
                const bool rightFirst = source.value() < 0.5f;
                scratch[o++] = rightFirst ? flags[b++] : flags[a++];
            }
            while (a < mid) scratch[o++] = flags[a++];
            while (b < hi) scratch[o++] = flags[b++];
        }
        for (int i = 0; i < count; ++i) flags[i] = scratch[i];
    }
}

template <class Source>
void KenoPayouts::drawForced(Source& source, std::span<const int> picks, int forceWinners, Draw& out) {
    if (forceWinners <= 0 || picks.empty()) {
        drawTwenty(source, out);
        return;
    }
    const int flagCount =
        picks.size() < static_cast<std::size_t>(MAX_PICKS) ? static_cast<int>(picks.size()) : MAX_PICKS;
    std::array<bool, MAX_PICKS> flags{};
    for (int i = 0; i < flagCount; ++i) flags[i] = i < forceWinners;
    coinFlipSort(source, flags, flagCount);

    const NumberSet picked(picks);
    Pool pool = fullPool();
    int size = BOARD_NUMBERS;
    std::size_t nextPick = 0;
    for (int position = 0; position < DRAWN_NUMBERS; ++position) {
        int at = -1;
        if (position < flagCount && flags[position] && nextPick < picks.size()) {
            const int wanted = picks[nextPick++];
            for (int i = 0; i < size; ++i) {
                if (pool[i] == wanted) {
                    at = i;
                    break;
                }
            }
        }
        if (at < 0) {
            // At most 19 numbers are gone and at most 20 are picked, so unpicked numbers remain.
            do {
                at = source.below(size);
            } while (picked.contains(pool[at]));
        }
        out[position] = pool[at];
        pool[at] = pool[--size];
    }
}
