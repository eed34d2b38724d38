#pragma once

#include "locations/LocationContext.h"

#include <cstdint>
#include <optional>
#include <string>

struct RoundsOptions {
    int picks = 0;
    int rounds = 0;
    bool powerup = false;
    std::uint64_t seed = 0;
    // A location from the content files; without one, a classic room that allows every pick count.
    std::optional<LocationContext> location;
    // Every ball flight, banner and overlay on the game clock, as the player sees them; off: instant
    // rounds (the same results, without the waiting).
    bool animated = false;
    // Profile saves go to this SQLite preference file instead of memory (empty: memory).
    std::string sqliteFile;
};

struct RoundsResult {
    std::string error;  // empty on success
    int rounds = 0;
    std::int64_t totalBets = 0;
    std::int64_t totalPayouts = 0;
    int redBallRounds = 0;
    // Bonus games the red balls started, each played to its end, and what they paid in all (part of
    // totalPayouts).
    int bonusGames = 0;
    std::int64_t bonusWon = 0;
    // Sums of each round's payout in bets and its square, for the confidence of the observed RTP.
    double returnSum = 0;
    double returnSquares = 0;
    // Half-width of the 99 % confidence interval of the observed RTP (fractions of 1).
    double halfWidth99() const;
    int powerupsActivated = 0;
    int coinTopUps = 0;
    std::int64_t coinsToppedUp = 0;
    int finalLevel = 0;
    double gameSeconds = 0;
    double seconds = 0;
    double roundsPerSecond = 0;
};

// Plays whole rounds through KenoGame in a headless world on the manual clock, with in-memory (or
// SQLite) preferences: in the given location, or in a classic room (red balls double the payout).
RoundsResult runTableRounds(const RoundsOptions& options);
