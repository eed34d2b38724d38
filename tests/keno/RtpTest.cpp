#include "keno/KenoPayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Written apart from the library on purpose: binomials from log-gamma, payouts in double.
double choose(int n, int k) {
    if (k < 0 || k > n) return 0;
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0));
}

struct Independent {
    double rtp = 0;
    double hit = 0;
};

Independent independentOdds(int picks, int bet) {
    Independent out;
    const double all = choose(80, 20);
    for (int k = 0; k <= picks; ++k) {
        const double p = choose(picks, k) * choose(80 - picks, 20 - k) / all;
        const double paid = std::ceil(static_cast<double>(KenoPayouts::table()[picks - 1][k]) * bet);
        out.rtp += p * paid / bet;
        if (paid > 0) out.hit += p;
    }
    return out;
}

TEST(Rtp, ExactOddsAgreeWithAnIndependentComputation) {
    for (int bet : {10, 1, 3}) {
        for (int picks : {1, 2, 5, 8, 10, 15, 20}) {
            const KenoPayouts::Odds odds = KenoPayouts::exactOdds(picks, bet);
            const Independent expected = independentOdds(picks, bet);
            EXPECT_NEAR(odds.returnToPlayer, expected.rtp, 1e-9) << picks << " picks, bet " << bet;
            EXPECT_NEAR(odds.hitRate, expected.hit, 1e-9) << picks << " picks, bet " << bet;
        }
    }
}

TEST(Rtp, OnePickReturnsThreeQuarters) {
    const KenoPayouts::Odds odds = KenoPayouts::exactOdds(1, 10);
    EXPECT_DOUBLE_EQ(odds.returnToPlayer, 0.75);
    EXPECT_DOUBLE_EQ(odds.hitRate, 0.25);
}

TEST(Rtp, SmallBetsGainFromRoundingUpHalves) {
    // 4 picks, 1 match pays 0.5 × bet: at bet 1 that is a whole coin.
    EXPECT_GT(KenoPayouts::exactOdds(4, 1).returnToPlayer, KenoPayouts::exactOdds(4, 10).returnToPlayer);
}

TEST(Rtp, MatchProbabilitiesSumToOne) {
    for (int picks = 1; picks <= 20; ++picks) {
        double total = 0;
        for (int k = 0; k <= picks; ++k) total += KenoPayouts::matchProbability(picks, k);
        EXPECT_NEAR(total, 1.0, 1e-12) << picks << " picks";
    }
    EXPECT_EQ(KenoPayouts::matchProbability(5, 6), 0);
}

TEST(Rtp, RefusesPickCountsAndBetsOutsideTheTable) {
    EXPECT_EQ(KenoPayouts::exactOdds(0, 10).returnToPlayer, 0);
    EXPECT_EQ(KenoPayouts::exactOdds(21, 10).returnToPlayer, 0);
    EXPECT_EQ(KenoPayouts::exactOdds(5, 0).returnToPlayer, 0);
}

TEST(Rtp, ClassicRoomOddsCountEveryRedBallOnAPick) {
    // 2 picks: one match with chance 2·20·60 / (80·79), both with 20·19 / (80·79).
    const double one = 2400.0 / 6320.0, two = 380.0 / 6320.0;
    struct Case {
        int picks, bet;
        double red, rtp, hit;
    } cases[] = {
        {1, 10, 0, 0.75, 0.25},                              // no red balls: the base game
        {1, 10, 1, 0.25 * 60 / 10, 0.25},                    // 30 doubled
        {2, 10, 1, (one * 30 + two * 160) / 10, one + two},  // 15 doubled, 40 doubled twice
        {6, 10, 1, -1,
         1 - KenoPayouts::matchProbability(6, 0)},  // a red match lifts 0 to the bet: every match pays
        {8, 10, 0.01, 0.8207731324567, -1},         // the table's odds at 8 picks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.picks << " picks, red " << c.red);
        const KenoPayouts::Odds odds = KenoPayouts::exactClassicOdds(c.picks, c.bet, c.red);
        if (c.rtp >= 0) {
            EXPECT_NEAR(odds.returnToPlayer, c.rtp, 1e-9);
        }
        if (c.hit >= 0) {
            EXPECT_NEAR(odds.hitRate, c.hit, 1e-9);
        }
    }
    EXPECT_NEAR(KenoPayouts::exactClassicOdds(10, 10, 0).returnToPlayer,
                KenoPayouts::exactOdds(10, 10).returnToPlayer, 1e-12);
    // Twenty red matches on the top bet would double past an int: the payout stops at INT_MAX.
    const KenoPayouts::Odds capped = KenoPayouts::exactClassicOdds(20, 10000, 1);
    EXPECT_TRUE(std::isfinite(capped.returnToPlayer));
    EXPECT_LE(capped.returnToPlayer, 2147483647.0 / 10000);
}

// What keno-rtp simulate runs: the simulations' own draw, tallied by match count. Whatever makes that
// draw fast must leave its odds those of the pay table at every pick count the table has.
TEST(Rtp, SimulatedDrawLandsOnTheExactReturnAtEveryPickCount) {
    constexpr int kRounds = 100'000;
    for (int picks = 1; picks <= KenoPayouts::MAX_PICKS; ++picks) {
        std::vector<int> numbers;
        for (int n = 1; n <= picks; ++n) numbers.push_back(n);
        const KenoPayouts::NumberSet picked(numbers);
        KenoPayouts::FastRandom random(11 + static_cast<std::uint64_t>(picks));
        std::vector<int> byMatches(static_cast<std::size_t>(picks) + 1);
        for (int r = 0; r < kRounds; ++r)
            ++byMatches[static_cast<std::size_t>(KenoPayouts::drawSet(random).countCommon(picked))];
        double sum = 0, squares = 0;
        for (int m = 0; m <= picks; ++m) {
            const double ratio = static_cast<double>(KenoPayouts::payout(picks, m, 10)) / 10;
            sum += ratio * byMatches[static_cast<std::size_t>(m)];
            squares += ratio * ratio * byMatches[static_cast<std::size_t>(m)];
        }
        const double mean = sum / kRounds;
        const double halfWidth99 =
            2.5758293035489 * std::sqrt((squares / kRounds - mean * mean) / (kRounds - 1));
        // One and a half 99 % half-widths (about four standard errors): twenty counts stay inside by
        // chance, a draw that favours or avoids some numbers does not.
        EXPECT_LE(std::abs(mean - KenoPayouts::exactOdds(picks, 10).returnToPlayer), 1.5 * halfWidth99)
            << picks << " picks: " << mean << " ± " << halfWidth99;
    }
}

}  // namespace
