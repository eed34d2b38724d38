#include "keno/KenoPayouts.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
