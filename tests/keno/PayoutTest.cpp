/*
 * Pins the arithmetic of a keno round: the multiplier table and bet ladder, the rounding of
 * payouts, the tickets a bet earns, the limits for big wins and the drawing of twenty numbers.
 * Draws come in three forms: drawTwenty fills an ordered Draw and returns the same numbers as a
 * set, drawSet returns just a set, and drawForced fills a Draw with a chosen number of matches.
 * The tests of chance use fixed seeds, so a run repeats exactly, and their tolerances are wide
 * enough for ordinary scatter. NumberSet links the parts, because matches are counted by
 * intersecting a draw with the picks.
 */
#include "keno/KenoPayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

namespace {

TEST(PayoutTable, EveryRowHasOneEntryPerMatchCountAndNothingForNoMatch) {
    const auto& table = KenoPayouts::table();
    ASSERT_EQ(table.size(), 20u);
    for (std::size_t row = 0; row < table.size(); ++row) {
        // Row r belongs to r + 1 picks and needs an entry for 0 up to r + 1 matches, which makes r
        // + 2: the row for one pick has two entries.
        EXPECT_EQ(table[row].size(), row + 2) << "picks " << row + 1;
        EXPECT_EQ(table[row][0], 0.0f) << "picks " << row + 1;
        // With rising rows a further match never pays less, so the first entry that reaches a
        // multiplier is also the smallest match count for it.
        EXPECT_TRUE(std::is_sorted(table[row].begin(), table[row].end())) << "picks " << row + 1;
    }
    EXPECT_EQ(table[19][20], 100000.0f);
    EXPECT_EQ(table[12][13], 40000.0f);
    EXPECT_EQ(table[7][8], 500.0f);
}

TEST(PayoutTable, BetLadderOpensOneEntryPerLevelWithRepeats) {
    // The position in the list is what counts, so the repeats matter: without the second 10, each
    // later bet would open one level too early.
    const std::vector<int> expected = {10,   10,   20,   50,   100,  100,  100,  250,  250,
                                       250,  500,  500,  500,  1000, 1000, 1000, 2500, 2500,
                                       2500, 5000, 5000, 5000, 5000, 5000, 10000};
    EXPECT_EQ(KenoPayouts::betLadder(), expected);
}

TEST(Payout, IsTheMultiplierOfTheBetRoundedUp) {
    struct Case {
        int picks, matches, bet;
        std::int64_t paid;
    };
    // Halves show the rounding: 1.5 times a bet of 11 is 16.5 and pays 17, and 0.5 times 25 is
    // 12.5 and pays 13. The largest payout is 100000 times 10000, a thousand million. Pick and
    // match counts without a table entry pay 0.
    const Case cases[] = {
        {1, 1, 10, 30},
        {1, 0, 10, 0},
        {10, 0, 100, 0},
        {10, 1, 100, 0},
        {10, 2, 100, 0},
        {10, 3, 100, 100},
        {2, 1, 10, 15},
        {2, 1, 1, 2},
        {2, 1, 11, 17},
        {4, 1, 25, 13},
        {5, 4, 10, 80},
        {6, 1, 500, 0},
        {20, 20, 10000, 1'000'000'000},
        {20, 5, 3, 2},
        {3, 3, 250, 2000},
        // outside the table
        {0, 0, 10, 0},
        {21, 3, 10, 0},
        {3, 4, 10, 0},
        {3, -1, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KenoPayouts::payout(c.picks, c.matches, c.bet), c.paid)
            << c.picks << " picks, " << c.matches << " matches, bet " << c.bet;
    }
}

TEST(Payout, RoundsInSinglePrecisionLikeTheTable) {
    // 16777217 is not a float: the bet itself rounds to 16777216 before the multiply, as it always has.
    EXPECT_EQ(KenoPayouts::payout(1, 1, 16'777'217), 3 * std::int64_t{16'777'216});
}

TEST(Payout, ForcedWinTargetIsTheSmallestMatchCountReachingTheMultiplier) {
    struct Case {
        int picks;
        float desired;
        int matches;
    };
    // A result of 0 means that no match count gets there: one pick pays at most 3 times the bet,
    // short of 8. Reaching the multiplier exactly is enough, as with 3 of 3, which pays 8. A wish
    // for 0 is met by no matches at all, and pick counts outside the table give 0.
    const Case cases[] = {{5, 8, 4},  {1, 8, 0},   {2, 8, 0},  {3, 8, 3}, {4, 8, 4},
                          {10, 8, 7}, {20, 8, 11}, {20, 0, 0}, {0, 8, 0}, {21, 8, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(KenoPayouts::matchesForMultiplier(c.picks, c.desired), c.matches) << c.picks << " picks";
    }
}

TEST(Payout, TicketsArePerStartedHundredCoinsAndCapped) {
    struct Case {
        int tickets, bet, after;
    };
    // A bet of 100 earns 1 ticket and 101 earns 2. The result is held between 0 and 15000: 14999 +
    // 3 stops at 15000, a count already above the cap comes down to it, and -50 + 1 is lifted to
    // 0.
    const Case cases[] = {{0, 250, 3},        {0, 10, 1},         {0, 100, 1},
                          {0, 101, 2},        {7, 10000, 107},    {14999, 250, 15000},
                          {15000, 10, 15000}, {20000, 10, 15000}, {-50, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(KenoPayouts::ticketsAfterBet(c.tickets, c.bet), c.after) << c.tickets << " + bet " << c.bet;
    }
}

TEST(Payout, BigAndMegaWinsAreStrictlyAboveFiveAndEightTimesTheBet) {
    EXPECT_FALSE(KenoPayouts::isBigWin(50, 10));
    EXPECT_TRUE(KenoPayouts::isBigWin(51, 10));
    EXPECT_FALSE(KenoPayouts::isMegaWin(80, 10));
    // The two checks are not exclusive: a win above eight times the bet passes both, so a caller
    // that wants the higher class has to ask for the mega win first.
    EXPECT_TRUE(KenoPayouts::isBigWin(80, 10));
    EXPECT_TRUE(KenoPayouts::isMegaWin(81, 10));
    // no int overflow for the largest bets
    EXPECT_FALSE(KenoPayouts::isMegaWin(1'000'000'000, 2'000'000'000));
}

TEST(Draw, TwentyDistinctNumbersFromTheBoardWithEveryNumberEquallyLikely) {
    KenoPayouts::FastRandom random(42);
    KenoPayouts::Draw draw{};
    // 81 slots let a board number be its own index; slot 0 stays unused.
    std::array<int, 81> seen{};
    constexpr int kRounds = 40'000;
    for (int r = 0; r < kRounds; ++r) {
        const KenoPayouts::NumberSet drawn = KenoPayouts::drawTwenty(random, draw);
        std::set<int> distinct(draw.begin(), draw.end());
        ASSERT_EQ(distinct.size(), 20u);
        ASSERT_EQ(drawn.count(), 20);
        // The set has 20 members and holds each of the 20 distinct numbers drawn, so the two
        // results are the same numbers.
        for (int n : draw) ASSERT_TRUE(drawn.contains(n));
        ASSERT_GE(*distinct.begin(), 1);
        ASSERT_LE(*distinct.rbegin(), 80);
        for (int n : draw) ++seen[static_cast<std::size_t>(n)];
    }
    // Each number is drawn with chance 1/4 per round: 10000 expected, sd about 87.
    for (int n = 1; n <= 80; ++n) {
        // 500 is nearly six standard deviations, so a fair generator has ample room even with
        // eighty numbers checked.
        EXPECT_NEAR(seen[static_cast<std::size_t>(n)], kRounds / 4, 500) << "number " << n;
    }
}

// The simulations' set-only draw: the same odds as the ordered draw, through either kind of source
// (40,000 rounds also pass through the rare rejection of a biased chunk of bits some 800 times).
template <class Source>
void expectUniformSets(Source& source, const char* what) {
    std::array<int, 81> seen{};
    std::array<int, 11> byMatches{};
    // Ten picks spread over the board. 65 and 80 lie in the set's high word, so matches are
    // counted across both words.
    const KenoPayouts::NumberSet picks(std::vector<int>{1, 9, 17, 25, 33, 41, 49, 57, 65, 80});
    constexpr int kRounds = 40'000;
    for (int r = 0; r < kRounds; ++r) {
        const KenoPayouts::NumberSet drawn = KenoPayouts::drawSet(source);
        ASSERT_EQ(drawn.count(), 20) << what;
        for (int n = 1; n <= 80; ++n) seen[static_cast<std::size_t>(n)] += drawn.contains(n) ? 1 : 0;
        ++byMatches[static_cast<std::size_t>(drawn.countCommon(picks))];
    }
    for (int n = 1; n <= 80; ++n) EXPECT_NEAR(seen[static_cast<std::size_t>(n)], kRounds / 4, 500) << what << " " << n;
    for (int m = 0; m <= 10; ++m) {
        // For 10 of 10 the expected count is about 0.0045, which gives a tolerance of about 1.3:
        // one such round passes and two fail.
        const double expected = KenoPayouts::matchProbability(10, m) * kRounds;
        // Five standard deviations of a binomial count, and one round for the rarest counts.
        EXPECT_NEAR(byMatches[static_cast<std::size_t>(m)], expected, 5 * std::sqrt(expected) + 1) << what << " " << m;
    }
}

TEST(Draw, SetOnlyDrawHasTheOddsOfTheOrderedDraw) {
    KenoPayouts::FastRandom fast(9);
    expectUniformSets(fast, "64-bit generator");
    KenoPayouts::EngineRandom engineRandom;
    // EngineRandom is given no seed of its own, so the shared engine generator is seeded before
    // the draws to make the run repeatable.
    engine::Random::seed(9);
    expectUniformSets(engineRandom, "engine generator");
}

TEST(Draw, ForcedDrawHoldsExactlyTheForcedPicksInSelectionOrder) {
    // Deliberately unsorted: the first four made are 77, 3, 41 and 12, while the four smallest
    // would include 60 and leave out 77.
    const std::vector<int> picks = {77, 3, 41, 12, 60};
    const KenoPayouts::NumberSet picked(picks);
    KenoPayouts::FastRandom random(7);
    KenoPayouts::Draw draw{};
    std::set<std::vector<int>> layouts;
    for (int r = 0; r < 500; ++r) {
        KenoPayouts::drawForced(random, picks, 4, draw);
        ASSERT_EQ(std::set<int>(draw.begin(), draw.end()).size(), 20u);
        ASSERT_EQ(KenoPayouts::countMatches(draw, picked), 4);
        // The picks drawn are the first four made, in the order they were made, and only within the
        // first five positions (one flag per pick).
        std::vector<int> drawnPicks;
        std::vector<int> positions;
        for (int i = 0; i < 20; ++i) {
            if (picked.contains(draw[static_cast<std::size_t>(i)])) {
                drawnPicks.push_back(draw[static_cast<std::size_t>(i)]);
                positions.push_back(i);
            }
        }
        ASSERT_EQ(drawnPicks, (std::vector<int>{77, 3, 41, 12}));
        // Positions were gathered in rising order, so the last one is the largest and bounds the
        // others.
        ASSERT_LT(positions.back(), 5);
        layouts.insert(positions);
    }
    // The coin-flip sort moves the unflagged slot around: all five layouts turn up.
    EXPECT_EQ(layouts.size(), 5u);
}

TEST(Draw, ForcedDrawEdgeCounts) {
    const std::vector<int> picks = {5, 6, 7};
    const KenoPayouts::NumberSet picked(picks);
    KenoPayouts::FastRandom random(9);
    KenoPayouts::Draw draw{};
    for (int r = 0; r < 50; ++r) {
        KenoPayouts::drawForced(random, picks, 9, draw);  // more than picked: all of them
        EXPECT_EQ(KenoPayouts::countMatches(draw, picked), 3);
    }
    const std::vector<int> twenty = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Picking twenty numbers leaves nine places to fill from the sixty unpicked ones. A filler
    // taken from the picks would raise the count above 11, and a repeated one would shrink the set
    // below 20.
    KenoPayouts::drawForced(random, twenty, 11, draw);
    EXPECT_EQ(KenoPayouts::countMatches(draw, KenoPayouts::NumberSet(twenty)), 11);
    EXPECT_EQ(std::set<int>(draw.begin(), draw.end()).size(), 20u);
}

TEST(Draw, NumberSetIgnoresNumbersOffTheBoard) {
    const std::vector<int> numbers = {0, 1, 64, 65, 80, 81, -3};
    KenoPayouts::NumberSet set(numbers);
    // 1, 64, 65 and 80 remain. 64 and 65 sit on either side of the boundary between the two words,
    // where an index that is off by one would show.
    EXPECT_EQ(set.count(), 4);
    EXPECT_TRUE(set.contains(64));
    EXPECT_TRUE(set.contains(65));
    EXPECT_FALSE(set.contains(0));
    EXPECT_FALSE(set.contains(81));
    // Full words count whole: all 64 bits of the low word and the 16 of the high one.
    std::vector<int> board(KenoPayouts::BOARD_NUMBERS);
    std::iota(board.begin(), board.end(), 1);
    const KenoPayouts::NumberSet all(board);
    EXPECT_EQ(all.count(), 80);
    EXPECT_EQ(all.countCommon(set), 4);
}

}  // namespace
