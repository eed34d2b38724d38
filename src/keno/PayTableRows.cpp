/*
 * Turns a pick count and a bet into ready-to-show pay-table lines, and formats the texts that go
 * with them. build asks KenoPayouts for each match count's multiplier, coins and probability,
 * sorts the paying ones into ranks and bands, then makes a second pass to put in the band headers.
 * The functions keep no state between calls.
 */
#include "keno/PayTableRows.h"

#include "keno/KenoPayouts.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

// Tested from the top down, so the first threshold reached decides: 8 gives rank 4, 7.9 gives 3,
// and anything below 1 gives 0.
int PayTableRows::checkTableRank(float m) {
    if (m >= 100000) return 9;
    if (m >= 10000) return 8;
    if (m >= 1000) return 7;
    if (m >= 100) return 6;
    if (m >= 30) return 5;
    if (m >= 8) return 4;
    if (m >= 5) return 3;
    if (m >= 3) return 2;
    if (m >= 1) return 1;
    return 0;
}

PayTableRows::Band PayTableRows::bandOf(float m) {
    // The table's own big-win rule: above 5 × the bet is big, above 8 × mega.
    if (m > KenoPayouts::MEGA_WIN_FACTOR) return Band::MEGA_WIN;
    if (m > KenoPayouts::BIG_WIN_FACTOR) return Band::BIG_WIN;
    return Band::WIN;
}

const char* PayTableRows::headerText(Band band) {
    switch (band) {
        case Band::WIN: return "WIN";
        case Band::BIG_WIN: return "BIG WIN";
        case Band::MEGA_WIN: return "MEGA WIN";
    }
    return "";
}

PayTableRows PayTableRows::build(int picks, int bet) {
    PayTableRows out;
    if (picks < 1 || picks > KenoPayouts::MAX_PICKS) return out;
    std::vector<Row> rows;
    // Counts down to zero matches because matching nothing can pay too; counts with a zero
    // multiplier get no line.
    for (int matches = picks; matches >= 0; --matches) {
        const float m = KenoPayouts::multiplier(picks, matches);
        if (m == 0) continue;
        rows.push_back({matches, m, KenoPayouts::payout(picks, matches, bet), checkTableRank(m), bandOf(m),
                        KenoPayouts::matchProbability(picks, matches)});
    }
    // Each band's header goes right above the band's row with the most matches; the win header is
    // always there, the others only when their band has a row.
    bool headed[3] = {false, false, false};
    // A header is added only the first time its band turns up. If a later row falls back into a
    // band already headed, it stays in match order without a second header.
    for (const Row& row : rows) {
        const int b = static_cast<int>(row.band);
        if (!headed[b]) {
            headed[b] = true;
            out.lines.push_back({-1, 0, 0, 0, row.band, 0});
        }
        out.lines.push_back(row);
    }
    // With no plain win row, the WIN header closes the list, below the bigger bands.
    if (!headed[0]) out.lines.push_back({-1, 0, 0, 0, Band::WIN, 0});
    out.returnToPlayer = KenoPayouts::exactOdds(picks, bet).returnToPlayer;
    return out;
}

std::string PayTableRows::chanceText(double chance) {
    if (chance <= 0) return "never";
    if (chance >= 0.01) return fmt::format("{:.1f}%", chance * 100);
    // The inverse is rounded to a whole number: 0.004 gives "1 in 250", while 0.01 still takes the
    // branch above and reads "1.0%".
    return "1 in " + Utils::formatAmount(std::llround(1.0 / chance));
}

std::string PayTableRows::roundSummary(int picks, int matches, std::int64_t won, int redBallMultiplier) {
    std::string text = fmt::format("{} of {} matched", matches, picks);
    if (won > 0) text += " \xE2\x80\x94 won " + Utils::formatAmount(won);
    if (redBallMultiplier > 1) text += fmt::format(" (red ball \xC3\x97{})", redBallMultiplier);
    return text;
}
