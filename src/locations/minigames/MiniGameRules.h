#pragma once

#include "locations/minigames/MiniGameContext.h"
#include "locations/minigames/MiniGamesContext.h"

#include <cstdint>
#include <utility>
#include <vector>

// The bonus games' rules with no widgets: what a tap or a spin decides, what it pays and the exact
// distribution of a whole game's winnings. The games, keno-rtp and the tests share these.
namespace MiniGameRules {

// The multiplier times the bet with the decimals cut off, worked in decimal (2.1 × 100 is 210, not
// the 209 a float product would truncate to); clamped to the int range.
int pay(float multiplier, int bet);
// a + b within the int range.
int addClamped(int a, int b);

// Tree: the first spin turns a 1 into a 3 and a 2 into a 4, so it always grows the tree.
int treeRoll(int spinsMade, int roll);
// 2 for a 6, 1 for 3…5, 0 for a 2 (a 1 ends the game).
int treeGrowth(int roll);

// Pick-an-object family: successes that end a game, chance that a tap after the first succeeds, and
// the multiplier entry that `successes` (including the last) pays.
int familySuccessesToEnd(MiniGameContext::MiniGame game);
double familySuccessChance(MiniGameContext::MiniGame game);
int familyMultiplierIndex(MiniGameContext::MiniGame game, int successes);
// Decides one tap from the game's random draw: `roll` is a uniform integer 1…3 (space, city), `v` a
// uniform value in [0, 1] (caravan, dino, hrodi). The first tap of a game always succeeds.
bool familyTapSucceeds(MiniGameContext::MiniGame game, int round, int roll, double v);

// Pony race: points for a place index (0 = first … 5 = sixth).
int ponyPoints(int placeIndex);

// The winnings of one whole game at `bet`, as (coins, chance) pairs sorted by coins, chances summing
// to 1. Empty for NONE or a context whose lists are too short for its rules.
struct Distribution {
    std::vector<std::pair<std::int64_t, double>> outcomes;
    double mean() const;
    // Variance of the coins won, for confidence intervals of simulations.
    double variance() const;
};
Distribution exactDistribution(const MiniGameContext& game, const MiniGamesContext& content, int bet);

}  // namespace MiniGameRules
