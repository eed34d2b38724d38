/*
 * Works out what a round pays and how likely each result is. A payout is a table multiplier times
 * the bet, rounded up; the odds functions run every possible match count through that same payout
 * and weight it by its exact probability. The table, ladder and binomials are built on first use
 * and not changed afterwards, so the references handed out stay valid.
 */
#include "keno/KenoPayouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Row n − 1 must hold exactly n + 1 entries, because multiplier() checks picks and matches but not
// the row's length.
std::vector<std::vector<float>> buildTable() {
    return {
        {0, 3},
        {0, 1.5f, 4},
        {0, 1, 2, 8},
        {0, 0.5f, 1.5f, 4, 25},
        {0, 0.5f, 1, 2.5f, 8, 50},
        {0, 0, 1, 2, 5, 20, 100},
        {0, 0, 0.5f, 1.5f, 5, 10, 30, 300},
        {0, 0, 0.5f, 1, 3, 6, 15, 60, 500},
        {0, 0, 0.5f, 1, 2, 3, 6, 30, 150, 2000},
        {0, 0, 0, 1, 2, 3, 5, 12, 60, 1000, 5000},
        {0, 0, 0, 0.5f, 1.5f, 3, 5, 10, 60, 500, 2000, 10000},
        {0, 0, 0, 0.5f, 1, 2, 4, 8, 30, 300, 1500, 5000, 25000},
        {0, 0, 0, 0.5f, 1, 1.5f, 3, 5, 15, 50, 300, 800, 8000, 40000},
        {0, 0, 0, 0, 1, 1.5f, 2.5f, 4, 10, 50, 250, 600, 5000, 20000, 50000},
        {0, 0, 0, 0, 1, 1, 2, 3, 6, 30, 150, 400, 2500, 5000, 30000, 50000},
        {0, 0, 0, 0, 0.5f, 1, 2, 3, 5, 15, 75, 200, 1500, 3500, 15000, 30000, 50000},
        {0, 0, 0, 0, 0, 1, 1.5f, 3, 6, 12, 50, 150, 1000, 2500, 12000, 25000, 40000, 60000},
        {0, 0, 0, 0, 0, 1, 1.5f, 2, 4, 6, 15, 75, 500, 1500, 8000, 15000, 30000, 50000, 75000},
        {0, 0, 0, 0, 0, 0.5f, 1.5f, 2, 3, 6, 12, 40, 250, 750, 5000, 10000, 15000, 30000, 50000, 75000},
        {0, 0, 0, 0, 0, 0.5f, 1, 2, 3, 4, 7, 15, 75, 500, 2000, 5000, 10000, 20000, 40000, 60000, 100000},
    };
}

// C(m, j) for m ≤ 80 and j ≤ 20: every entry fits in 64 bits (the largest, C(80, 20), is about 3.5e18).
struct Binomials {
    std::uint64_t c[KenoPayouts::BOARD_NUMBERS + 1][KenoPayouts::DRAWN_NUMBERS + 1] = {};
    Binomials() {
        for (int m = 0; m <= KenoPayouts::BOARD_NUMBERS; ++m) {
            c[m][0] = 1;
            for (int j = 1; j <= KenoPayouts::DRAWN_NUMBERS && j <= m; ++j) {
                // Pascal's rule, as in C(5, 2) = C(4, 1) + C(4, 2) = 4 + 6 = 10. Rows must be
                // filled in rising m since each reads the one before; row 0 skips this loop and so
                // never reads row −1.
                c[m][j] = c[m - 1][j - 1] + (j <= m - 1 ? c[m - 1][j] : 0);
            }
        }
    }
    std::uint64_t operator()(int m, int j) const {
        // Impossible choices count as 0 ways, which matchProbability() relies on when too few
        // unpicked numbers remain to fill the draw.
        if (m < 0 || j < 0 || j > m || j > KenoPayouts::DRAWN_NUMBERS) return 0;
        return c[m][j];
    }
};

const Binomials& binomials() {
    static const Binomials table;
    return table;
}

}  // namespace

const std::vector<std::vector<float>>& KenoPayouts::table() {
    static const std::vector<std::vector<float>> payouts = buildTable();
    return payouts;
}

const std::vector<int>& KenoPayouts::betLadder() {
    static const std::vector<int> ladder = {10,   10,   20,   50,   100,  100,  100,  250,  250,
                                            250,  500,  500,  500,  1000, 1000, 1000, 2500, 2500,
                                            2500, 5000, 5000, 5000, 5000, 5000, 10000};
    return ladder;
}

int KenoPayouts::nextBetLevel(int level) {
    const std::vector<int>& ladder = betLadder();
    // Levels below 1 count as 1, and those past the ladder's end as its last level.
    const int opened = std::clamp(level, 1, static_cast<int>(ladder.size()));
    const int largest = ladder[static_cast<std::size_t>(opened - 1)];
    // Index `opened` is the entry of the following level. From level 5 (bet 100) the scan passes
    // two more entries of 100 and stops at 250, index 7, so it returns level 8.
    for (std::size_t i = static_cast<std::size_t>(opened); i < ladder.size(); ++i) {
        if (ladder[i] > largest) return static_cast<int>(i) + 1;
    }
    return 0;
}

float KenoPayouts::multiplier(int picks, int matches) {
    if (picks < 1 || picks > MAX_PICKS || matches < 0 || matches > picks) return 0;
    return table()[picks - 1][matches];
}

std::int64_t KenoPayouts::payout(int picks, int matches, int bet) {
    // Any fraction of a coin rounds up: 1.5 × a bet of 25 is 37.5 and pays 38.
    const float value = std::ceil(multiplier(picks, matches) * static_cast<float>(bet));
    // Beyond what 64 bits hold only for absurd bets; saturate rather than convert out of range.
    if (!(value < 9.2e18f)) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18f) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

int KenoPayouts::matchesForMultiplier(int picks, float desiredMultiplier) {
    if (picks < 1 || picks > MAX_PICKS) return 0;
    const auto& row = table()[picks - 1];
    for (int matches = 0; matches < static_cast<int>(row.size()); ++matches) {
        // For 5 picks and a desired 3, the row 0, 0.5, 1, 2.5, 8, 50 first reaches it at 4
        // matches. A desired value of 0 or less returns 0 at once, the same result as when none
        // reaches it.
        if (row[matches] >= desiredMultiplier) return matches;
    }
    return 0;
}

int KenoPayouts::ticketsAfterBet(int tickets, int bet) {
    // ceil(bet × 0.01) in whole numbers: the float product never lands on the other side of an integer.
    const std::int64_t gained = bet > 0 ? (static_cast<std::int64_t>(bet) + 99) / 100 : 0;
    const std::int64_t total = static_cast<std::int64_t>(tickets) + gained;
    if (total < 0) return 0;
    if (total > MAX_TICKETS) return MAX_TICKETS;
    return static_cast<int>(total);
}

bool KenoPayouts::isBigWin(std::int64_t payout, int bet) {
    // Strictly more: with a bet of 100, a payout of 500 is not a big win but 501 is.
    return payout > static_cast<std::int64_t>(BIG_WIN_FACTOR) * bet;
}

bool KenoPayouts::isMegaWin(std::int64_t payout, int bet) {
    return payout > static_cast<std::int64_t>(MEGA_WIN_FACTOR) * bet;
}

double KenoPayouts::matchProbability(int picks, int matches) {
    if (picks < 0 || picks > BOARD_NUMBERS || matches < 0 || matches > picks || matches > DRAWN_NUMBERS)
        return 0;
    const Binomials& c = binomials();
    // Ways to draw the matches from the picks, times ways to fill the draw from the other numbers.
    // One pick matched is C(1, 1) × C(79, 19) / C(80, 20) = 0.25.
    const long double ways = static_cast<long double>(c(picks, matches)) *
                             static_cast<long double>(c(BOARD_NUMBERS - picks, DRAWN_NUMBERS - matches));
    return static_cast<double>(ways / static_cast<long double>(c(BOARD_NUMBERS, DRAWN_NUMBERS)));
}

KenoPayouts::Odds KenoPayouts::exactOdds(int picks, int bet) {
    Odds odds;
    // The bet is a divisor below, so a bet of 0 or less returns zero odds, as do picks outside the
    // table.
    if (picks < 1 || picks > MAX_PICKS || bet <= 0) return odds;
    long double rtp = 0;
    long double hit = 0;
    for (int matches = 0; matches <= picks; ++matches) {
        const long double p = matchProbability(picks, matches);
        const std::int64_t paid = payout(picks, matches, bet);
        // Each payout is rounded before weighting, so the return can vary with the bet. One pick
        // at a bet of 10 pays 30 a quarter of the time: 7.5 / 10 = 0.75.
        rtp += p * static_cast<long double>(paid);
        if (paid > 0) hit += p;
    }
    odds.returnToPlayer = static_cast<double>(rtp / bet);
    odds.hitRate = static_cast<double>(hit);
    return odds;
}

KenoPayouts::Odds KenoPayouts::exactClassicOdds(int picks, int bet, double redChance) {
    Odds odds;
    if (picks < 1 || picks > MAX_PICKS || bet <= 0) return odds;
    const double red = std::clamp(redChance, 0.0, 1.0);
    const Binomials& c = binomials();
    constexpr std::int64_t kMostPaid = std::numeric_limits<int>::max();
    long double rtp = 0;
    long double hit = 0;
    for (int matches = 0; matches <= picks; ++matches) {
        const long double p = matchProbability(picks, matches);
        const std::int64_t paid = std::min(payout(picks, matches, bet), kMostPaid);
        // r of the matched balls are red: binomial over the matches.
        for (int reds = 0; reds <= matches; ++reds) {
            // With 2 matches and a red chance of 0.1, exactly one red has chance 2 × 0.1 × 0.9 =
            // 0.18. At a red chance of 0, pow(0, 0) is 1, so all the weight falls on no reds.
            const long double chance = static_cast<long double>(c(matches, reds)) *
                                       std::pow(static_cast<long double>(red), reds) *
                                       std::pow(1.0L - static_cast<long double>(red), matches - reds);
            std::int64_t won = paid;
            if (reds > 0) {
                // Must mirror the red-ball step in KenoGame::recordDrawInFlight(), including the
                // cap at each doubling. A matched red ball makes even an unpaid round a hit: at a
                // bet of 10, one red turns 0 into 20.
                won = std::max<std::int64_t>(paid, bet);
                for (int i = 0; i < reds; ++i) won = std::min(won * 2, kMostPaid);
            }
            rtp += p * chance * static_cast<long double>(won);
            if (won > 0) hit += p * chance;
        }
    }
    odds.returnToPlayer = static_cast<double>(rtp / bet);
    odds.hitRate = static_cast<double>(hit);
    return odds;
}
