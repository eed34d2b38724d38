#pragma once

#include "app/GameContent.h"

#include <cstdint>

struct BonusOptions {
    int bet = 10;
    bool json = false;
    // Real games to play per room (0: none), with this seed.
    int simulate = 0;
    std::uint64_t seed = 0;
};

// keno-rtp bonus: per themed room the exact payout of its bonus game in bets and its distribution,
// and per pick count the base return, the chance a round starts the game and the whole round's return,
// with and without a powerup. With `simulate`, real games are played beside the exact figures; the
// exit code is 1 when a room's mean falls outside its 99 % interval.
int printBonus(const GameContent& content, const BonusOptions& options);
