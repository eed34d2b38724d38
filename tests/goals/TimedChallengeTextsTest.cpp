/*
 * Pins the exact wording of timed challenge cards: goal text, reward lines, shortened targets and
 * the countdown. The countdown cases run against a manual clock, so their deadlines don't depend
 * on the real time.
 */
#include "engine/Clock.h"
#include "goals/TimedChallengeTexts.h"

#include <gtest/gtest.h>

TEST(TimedChallengeTextsTest, WhatTheCardsWrite) {
    EXPECT_EQ(TimedChallengeTexts::goalText("Spin {0} Times", 1500), "Play 1,500 Rounds");
    EXPECT_EQ(TimedChallengeTexts::goalText("Win {0} Credits", 1500), "Win 1,500 Coins");
    EXPECT_EQ(TimedChallengeTexts::goalText("spin {0} times", 3), "spin 3 times") << "case-sensitive";

    struct Case {
        int coins, powerups;
        const char* main;
        const char* second;
        bool secondVisible;
    };
    // The third argument weighs a powerup in coins: 3 powerups count as 3 * 1000 = 3000, so 2000
    // coins drop to the second line, while a tie at 3000 keeps coins first. A zero amount still
    // gets its text but is hidden.
    for (const Case& c : {Case{5000, 3, "+5,000 Coins!", "+3 Powerups!", true},
                          Case{2000, 3, "+3 Powerups!", "+2,000 Coins!", true},
                          Case{3000, 3, "+3,000 Coins!", "+3 Powerups!", true},
                          Case{500, 0, "+500 Coins!", "+0 Powerups!", false},
                          Case{0, 2, "+2 Powerups!", "+0 Coins!", false}}) {
        const auto lines = TimedChallengeTexts::rewardLines(c.coins, c.powerups, 1000);
        EXPECT_EQ(lines.main, c.main) << c.coins << "/" << c.powerups;
        EXPECT_EQ(lines.second, c.second);
        EXPECT_EQ(lines.secondVisible, c.secondVisible);
    }

    bool cut = false;
    EXPECT_EQ(TimedChallengeTexts::shortTarget(std::string(30, 'a'), &cut), std::string(23, 'a') + "...");
    EXPECT_TRUE(cut);
    // Reusing the flag, still true from the call above, shows that an uncut target resets it.
    EXPECT_EQ(TimedChallengeTexts::shortTarget(std::string(25, 'b'), &cut), std::string(25, 'b'));
    EXPECT_FALSE(cut);
}

TEST(TimedChallengeTextsTest, TimeLeftNeverGoesBelowZero) {
    engine::ManualClock clock(1'700'000'000'000);
    engine::ScopedClock use(&clock);
    const auto at = [&](std::int64_t ms) { return engine::DateTime::utc(clock.nowUtcMs() + ms); };
    // From one full day on, only whole days show; the extra 5 seconds are dropped.
    EXPECT_EQ(TimedChallengeTexts::timeLeft(at(3 * 86'400'000LL + 5000)), "3 Days");
    EXPECT_EQ(TimedChallengeTexts::timeLeft(at(86'400'000LL)), "1 Day");
    EXPECT_EQ(TimedChallengeTexts::timeLeft(at((5 * 3600 + 7 * 60 + 9) * 1000LL)), "5:07:09");
    EXPECT_EQ(TimedChallengeTexts::timeLeft(at((7 * 60 + 9) * 1000LL)), "07:09");
    EXPECT_EQ(TimedChallengeTexts::timeLeft(at(-60'000)), "00:00");
}
