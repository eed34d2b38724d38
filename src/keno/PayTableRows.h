#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the pay-table notice lists for a pick count and a bet, with no widgets: one line per match
// count that pays, from most matches down, each with its coin value, its rank colour, its band
// (headers top their bands) and the exact chance of that many matches; and the return of the whole
// set. The chances are KenoPayouts::matchProbability, the same numbers keno-rtp exact prints.
struct PayTableRows {
    enum class Band : int { WIN = 0, BIG_WIN = 1, MEGA_WIN = 2 };
    struct Row {
        int matches = 0;
        float multiplier = 0;
        std::int64_t value = 0;
        int rank = 0;
        Band band = Band::WIN;
        double chance = 0;
    };
    // Display order: a header line is a row with matches = −1 (its band says which).
    std::vector<Row> lines;
    double returnToPlayer = 0;

    static PayTableRows build(int picks, int bet);
    // Rank 0…9 of a multiplier (colour of its row).
    static int checkTableRank(float multiplier);
    static Band bandOf(float multiplier);
    static const char* headerText(Band band);
    // "25.0%" down to 1%, then "1 in 1,380".
    static std::string chanceText(double chance);
    // The line under the board after a draw: "4 of 6 matched — won 50", "2 of 6 matched", with the
    // red-ball doubling of the classic room ("… — won 200 (red ball ×4)").
    static std::string roundSummary(int picks, int matches, std::int64_t won, int redBallMultiplier);
};
