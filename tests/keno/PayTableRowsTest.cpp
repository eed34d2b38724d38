/*
 * Checks the keno pay table as the player reads it: the band and rank taken from a multiplier, the
 * list of rows built for a pick count and a bet, and the finished texts. The built list mixes band
 * headers with paying rows, so the tests walk it from top to bottom and remember the last header
 * seen. Payouts, chances and the return are compared with KenoPayouts, so a row that drifts from
 * what a round pays fails here.
 */
#include "keno/KenoPayouts.h"
#include "keno/PayTableRows.h"

#include <gtest/gtest.h>

#include <cmath>

using Band = PayTableRows::Band;

// Both band limits are exclusive: 5 is still WIN and 5.5 is BIG_WIN, 8 is still BIG_WIN and 8.5 is
// MEGA_WIN. The rank does not move with the band: 5 and 5.5 share rank 3, 8 and 8.5 share rank 4.
TEST(PayTableRowsTest, RanksAndBandsFollowTheBigWinRule) {
    struct Row {
        float m;
        int rank;
        Band band;
    } rows[] = {{0.5f, 0, Band::WIN},     {1, 1, Band::WIN},       {3, 2, Band::WIN},       {5, 3, Band::WIN},
                {5.5f, 3, Band::BIG_WIN}, {8, 4, Band::BIG_WIN},   {8.5f, 4, Band::MEGA_WIN}, {30, 5, Band::MEGA_WIN},
                {100, 6, Band::MEGA_WIN}, {1000, 7, Band::MEGA_WIN}, {10000, 8, Band::MEGA_WIN}, {100000, 9, Band::MEGA_WIN}};
    for (const Row& row : rows) {
        EXPECT_EQ(PayTableRows::checkTableRank(row.m), row.rank) << row.m;
        EXPECT_EQ(PayTableRows::bandOf(row.m), row.band) << row.m;
    }
}

TEST(PayTableRowsTest, EveryPickCountListsItsPayingRowsTopDownWithExactChancesAndItsReturn) {
    for (int picks = 1; picks <= KenoPayouts::MAX_PICKS; ++picks) {
        SCOPED_TRACE(picks);
        const PayTableRows table = PayTableRows::build(picks, 100);
        // One more than the highest possible match count, so a first row with every pick matched
        // still passes the strict less-than check.
        int lastMatches = picks + 1;
        int paying = 0;
        bool sawWinHeader = false;
        Band current = Band::MEGA_WIN;
        bool headed = false;
        for (const PayTableRows::Row& line : table.lines) {
            // A negative match count marks a band header; the rows below it must carry its band
            // until the next header.
            if (line.matches < 0) {
                sawWinHeader = sawWinHeader || line.band == Band::WIN;
                current = line.band;
                headed = true;
                continue;
            }
            ++paying;
            EXPECT_TRUE(headed) << "a row above every header";
            EXPECT_EQ(line.band, current) << "row " << line.matches << " under another band's header";
            EXPECT_LT(line.matches, lastMatches);
            lastMatches = line.matches;
            EXPECT_NE(line.multiplier, 0);
            EXPECT_EQ(line.value, KenoPayouts::payout(picks, line.matches, 100));
            EXPECT_DOUBLE_EQ(line.chance, KenoPayouts::matchProbability(picks, line.matches));
        }
        // Counts the nonzero multipliers apart from the list, since the walk above cannot notice a
        // paying row that was left out.
        int expected = 0;
        for (int m = 0; m <= picks; ++m) expected += KenoPayouts::multiplier(picks, m) != 0 ? 1 : 0;
        EXPECT_EQ(paying, expected);
        EXPECT_TRUE(sawWinHeader);
        EXPECT_DOUBLE_EQ(table.returnToPlayer, KenoPayouts::exactOdds(picks, 100).returnToPlayer);
    }
}

TEST(PayTableRowsTest, ValuesRoundUpAtTheBet) {
    // 3 picks at 100: a multiplier of 2.5 shows 250, 0.5 shows 50 — whatever the table holds, up.
    const PayTableRows table = PayTableRows::build(3, 100);
    for (const PayTableRows::Row& line : table.lines) {
        if (line.matches >= 0) { EXPECT_EQ(line.value, static_cast<long long>(std::ceil(line.multiplier * 100.0f))); }
    }
}

TEST(PayTableRowsTest, TextsPlayersRead) {
    EXPECT_EQ(PayTableRows::chanceText(0.25), "25.0%");
    EXPECT_EQ(PayTableRows::chanceText(0.01), "1.0%");
    // A chance of 1 % is still a percentage, while 1/1380 (about 0.07 %) turns into a ratio with
    // grouped thousands.
    EXPECT_EQ(PayTableRows::chanceText(1.0 / 1380), "1 in 1,380");
    // The last argument is the red ball factor: 1 adds nothing to the text, 4 adds the bracket. A
    // round that won 0 drops the part about winning.
    EXPECT_EQ(PayTableRows::roundSummary(6, 4, 50, 1), "4 of 6 matched \u2014 won 50");
    EXPECT_EQ(PayTableRows::roundSummary(6, 2, 0, 1), "2 of 6 matched");
    EXPECT_EQ(PayTableRows::roundSummary(5, 3, 2000, 4), "3 of 5 matched \u2014 won 2,000 (red ball \u00d74)");
}
