/*
 * Decides what taps, spins and races pay, and works out the exact chance of each total a whole
 * game can win. exactDistribution picks a walk by the game's kind: races are enumerated, tree
 * spins recurse, and the fish and family games follow the path of unbroken wins and book a stop at
 * each step. The walks add chances to a map keyed by coins, so courses with equal pay merge, and
 * fromMap turns it into the result.
 */
#include "locations/minigames/MiniGameRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace MiniGameRules {

namespace {

using M = MiniGameContext::MiniGame;

int clampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Multipliers are authored with a few decimals; read them back as the decimal the designer wrote.
constexpr std::int64_t kMicros = 1'000'000;

// An index outside the list pays 0 instead of reading past it.
std::int64_t payAt(const std::vector<float>& multipliers, int index, int bet) {
    if (index < 0 || index >= static_cast<int>(multipliers.size())) return 0;
    return pay(multipliers[static_cast<std::size_t>(index)], bet);
}

Distribution fromMap(const std::map<std::int64_t, double>& chances) {
    Distribution d;
    for (const auto& [coins, chance] : chances) {
        // Drops the zero chances that fish books for its certain picks. The map's key order is
        // what leaves the outcomes sorted by coins.
        if (chance > 0) d.outcomes.emplace_back(coins, chance);
    }
    return d;
}

// Points run from 1, as the first race ends third at worst, to 9 for three wins, so entries 0 to 8
// are read and nine are needed. The 108 courses are equally likely; 9 points come from just one of
// them, a chance of 1/108.
Distribution pony(const std::vector<float>& multipliers, int bet) {
    if (multipliers.size() < 9) return {};
    std::map<std::int64_t, double> chances;
    for (int first = 0; first < 3; ++first) {
        for (int second = 0; second < 6; ++second) {
            for (int third = 0; third < 6; ++third) {
                const int points = ponyPoints(first) + ponyPoints(second) + ponyPoints(third);
                chances[payAt(multipliers, points - 1, bet)] += 1.0 / (3 * 6 * 6);
            }
        }
    }
    return fromMap(chances);
}

// Pay follows the total growth and replaces the earlier winnings, it is not added to them. A 6 on
// the first spin grows the tree by 2 and pays entry 1; a 2 on the next spin adds no growth and
// pays entry 1 again, while a 1 ends the game with that pay kept.
void treeSpins(const std::vector<float>& multipliers, int bet, int spins, int growth, std::int64_t winnings,
               double chance, std::map<std::int64_t, double>& out) {
    if (spins >= 4) {
        out[winnings] += chance;
        return;
    }
    for (int raw = 1; raw <= 6; ++raw) {
        const int roll = treeRoll(spins, raw);
        const double p = chance / 6;
        if (roll == 1) {
            out[winnings] += p;
            continue;
        }
        const int grown = growth + treeGrowth(roll);
        treeSpins(multipliers, bet, spins + 1, grown, payAt(multipliers, grown - 1, bet), p, out);
    }
}

// Four spins grow the tree by at most 4 × 2 = 8, so entry 7 is the last one read and eight are
// needed.
Distribution tree(const std::vector<float>& multipliers, int bet) {
    if (multipliers.size() < 8) return {};
    std::map<std::int64_t, double> chances;
    treeSpins(multipliers, bet, 0, 0, 0, 1.0, chances);
    return fromMap(chances);
}

Distribution fish(const std::vector<float>& multipliers, const MiniGamesContext& content, int bet) {
    const int paid = content.fishPaidPicks();
    if (paid <= 0 || static_cast<int>(multipliers.size()) < paid) return {};
    // Walk the paid picks in order: pick i is won with its round's odds (the first two always win);
    // a lost pick ends the game with what the earlier ones paid.
    std::map<std::int64_t, double> chances;
    double reached = 1.0;
    std::int64_t winnings = 0;
    int pick = 0;
    for (std::size_t round = 0; round < content.roundTotals.size() && pick < paid; ++round) {
        const int total = content.roundTotals[round];
        const int payable = round >= 2 ? std::min(total, MiniGamesContext::FISH_LATE_ROUND_PICK_LIMIT - 1) : total;
        const double odds = round < content.fishOdds.size() ? content.fishOdds[round] : 0.0;
        for (int k = 0; k < payable && pick < paid; ++k, ++pick) {
            const double win = pick < 2 ? 1.0 : std::clamp(odds, 0.0, 1.0);
            // With the default odds, pick 2 is lost with chance 0.2, which leaves the pay of picks
            // 0 and 1. Pick 3 then books 0.8 × 0.3 = 0.24, and 0.56 goes on.
            chances[winnings] += reached * (1 - win);
            reached *= win;
            winnings = std::min<std::int64_t>(winnings + payAt(multipliers, pick, bet),
                                              std::numeric_limits<int>::max());
        }
    }
    // The chance left over is that of winning every paid pick.
    chances[winnings] += reached;
    return fromMap(chances);
}

Distribution family(M game, const std::vector<float>& multipliers, int bet) {
    const int successes = familySuccessesToEnd(game);
    if (static_cast<int>(multipliers.size()) <= familyMultiplierIndex(game, successes)) return {};
    const double p = familySuccessChance(game);
    std::map<std::int64_t, double> chances;
    double reached = 1.0;  // the first tap always succeeds
    for (int k = 1; k <= successes; ++k) {
        // The last success ends the game for certain, so it takes all that is left. For the
        // caravan (0.4, four successes) the stops get 0.6, 0.24, 0.096 and 0.064, which add up to
        // 1.
        const double stop = k == successes ? 1.0 : 1 - p;
        chances[payAt(multipliers, familyMultiplierIndex(game, k), bet)] += reached * stop;
        reached *= p;
    }
    return fromMap(chances);
}

}  // namespace

int pay(float multiplier, int bet) {
    // The negated test also turns a NaN multiplier into 0.
    if (!(multiplier > 0) || bet <= 0) return 0;
    const std::int64_t micros = std::llround(static_cast<double>(multiplier) * kMicros);
    const long double product = static_cast<long double>(micros) * bet / kMicros;
    // Tested in floating point first because the integer product below could overflow; under this
    // limit it stays near 2.1e15 and fits 64 bits.
    if (product >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(micros * static_cast<std::int64_t>(bet) / kMicros);
}

int addClamped(int a, int b) {
    return clampToInt(static_cast<std::int64_t>(a) + b);
}

int treeRoll(int spinsMade, int roll) {
    if (spinsMade == 0 && roll == 1) return 3;
    if (spinsMade == 0 && roll == 2) return 4;
    return roll;
}

int treeGrowth(int roll) {
    if (roll == 6) return 2;
    if (roll >= 3 && roll <= 5) return 1;
    return 0;
}

int familySuccessesToEnd(M game) {
    switch (game) {
        case M::OMEGA_CENTAURI: return 4;
        case M::CARAVAN: return 4;
        case M::THE_LOST_CITY:
        case M::NEANDERTHAL:
        case M::HRODIJORD: return 5;
        default: return 0;
    }
}

// Has to agree with familyTapSucceeds: two rolls of three, v up to 0.4 and v from 0.33 up give
// 2/3, 0.4 and 0.67. Changing one alone makes the exact distribution differ from the played game.
double familySuccessChance(M game) {
    switch (game) {
        case M::OMEGA_CENTAURI:
        case M::THE_LOST_CITY: return 2.0 / 3.0;
        case M::CARAVAN: return 0.4;
        case M::NEANDERTHAL:
        case M::HRODIJORD: return 0.67;
        default: return 0;
    }
}

int familyMultiplierIndex(M game, int successes) {
    // The dino game counts the egg before it reads the list; the others read the entry of the
    // successes before this one.
    return game == M::NEANDERTHAL ? successes : successes - 1;
}

bool familyTapSucceeds(M game, int round, int roll, double v) {
    if (round == 0) return true;
    switch (game) {
        case M::OMEGA_CENTAURI:
        case M::THE_LOST_CITY: return roll != 1;
        case M::CARAVAN: return v <= 0.4;
        case M::NEANDERTHAL:
        case M::HRODIJORD: return !(v < 0.33);
        default: return false;
    }
}

// PonyMiniGame scores the top three as 3 - index by itself, so both must change together.
int ponyPoints(int placeIndex) {
    switch (placeIndex) {
        case 0: return 3;
        case 1: return 2;
        case 2: return 1;
        default: return 0;
    }
}

double Distribution::mean() const {
    double sum = 0;
    for (const auto& [coins, chance] : outcomes) sum += static_cast<double>(coins) * chance;
    return sum;
}

// Relies on the chances summing to 1; an empty distribution gives 0.
double Distribution::variance() const {
    const double m = mean();
    double sum = 0;
    for (const auto& [coins, chance] : outcomes) sum += (static_cast<double>(coins) - m) * (static_cast<double>(coins) - m) * chance;
    return sum;
}

Distribution exactDistribution(const MiniGameContext& game, const MiniGamesContext& content, int bet) {
    const std::vector<float>& m = game.payoutMultiplier();
    switch (game.miniGame()) {
        case M::FRONTIER: return pony(m, bet);
        case M::OLD_GROVE: return tree(m, bet);
        case M::SEA_OF_TREASURES: return fish(m, content, bet);
        case M::OMEGA_CENTAURI:
        case M::THE_LOST_CITY:
        case M::CARAVAN:
        case M::NEANDERTHAL:
        case M::HRODIJORD: return family(game.miniGame(), m, bet);
        case M::NONE: break;
    }
    return {};
}

}  // namespace MiniGameRules
