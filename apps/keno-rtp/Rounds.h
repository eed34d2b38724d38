#pragma once

#include <cstdint>
#include <string>

struct RoundsOptions {
    int picks = 0;
    int rounds = 0;
    bool powerup = false;
    std::uint64_t seed = 0;
};

struct RoundsResult {
    std::string error;  // empty on success
    int rounds = 0;
    std::int64_t totalBets = 0;
    std::int64_t totalPayouts = 0;
    int redBallRounds = 0;
    int powerupsActivated = 0;
    int coinTopUps = 0;
    std::int64_t coinsToppedUp = 0;
    int finalLevel = 0;
    double gameSeconds = 0;
    double seconds = 0;
    double roundsPerSecond = 0;
};

// Plays whole rounds through KenoGame in a headless world on the manual clock, in a classic room
// (red balls double the payout), with in-memory preferences.
RoundsResult runTableRounds(const RoundsOptions& options);
