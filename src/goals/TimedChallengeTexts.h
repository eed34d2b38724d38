#pragma once

#include "engine/Clock.h"

#include <optional>
#include <string>

// What the challenge screens write, with no widgets: the pure rules the cards, the lobby button and
// the tests share.
struct TimedChallengeTexts {
    // "Spin {0} Times", 1500 → "Play 1,500 Rounds".
    static std::string goalText(const std::string& displayTitle, int quantity);

    struct RewardLines {
        std::string main;
        std::string second;
        bool secondVisible = false;
    };
    // The bigger prize first: coins lead when they are worth at least the powerups at the table's
    // maximum bet.
    static RewardLines rewardLines(int coins, int powerups, int maxBet);

    // "3 Days", "5:07:09", "07:09" until `end`; never below 0.
    static std::string timeLeft(const engine::DateTime& end);

    // The card's location line: longer than 25 characters → its first 23 and "...".
    static std::string shortTarget(const std::string& displayTarget, bool* cut = nullptr);

    static constexpr std::size_t kTargetLimit = 25;
    static constexpr std::size_t kTargetKept = 23;
};
