/*
 * Plays 300 rounds in one room and keeps a second set of books next to the game's own. Listeners
 * add up bets, payouts, experience, red balls and powerups as the table reports them, and at the
 * end the profile, the achievement counters and the analytics must agree with those sums. The
 * picks change after 25 rounds, the top bet is set in every third, and a powerup is tried now and
 * then, so the sums cover varied play.
 */
#include "KenoGameFixture.h"

#include <cstdint>

namespace {

// Hundreds of rounds on the game clock with changing picks, bets and powerups: whatever happens in
// them, the books must balance.
TEST_F(KenoGameTest, ALongSessionKeepsCoinsTicketsExperienceAndCountersConsistent) {
    constexpr int kRounds = 300;
    velmora::data::UserInfo& u = user();
    u.setCoins(5'000'000);
    u.setPowerups(3);
    open(classicRoom());

    struct Start {
        int coins, tickets, level, experience, powerups, plays, writes;
    };
    // Taken after the room is opened, so coins and saves from the set-up stay out of the sums.
    const Start start{u.Coins(),    u.Tickets(), u.Level(),          u.Experience(),
                      u.Powerups(), u.Plays(),   prefs.profileWrites};

    std::int64_t bets = 0, payouts = 0;
    int played = 0, bigWinRounds = 0, singleRed = 0, multiRed = 0, activations = 0, bet1000Presses = 0,
        currentBet = 0;
    std::int64_t expectedTickets = start.tickets;
    int xpLevel = start.level, xpExperience = start.experience;
    std::int64_t levelCoins = 0;
    int levelPowerups = 0;
    engine::ScopedConnection s(table->KenoGameStateChangedEvent, [&](KenoGameState state) {
        if (state == KenoGameState::PLAYING) {
            ++played;
            // Kept until the payout, where the big-win check and the experience need the bet of
            // this round.
            currentBet = table->currentBetAmount();
            bets += currentBet;
            // Worked on the running balance and not as a sum, because the result depends on the
            // tickets held before the bet.
            expectedTickets = KenoPayouts::ticketsAfterBet(static_cast<int>(expectedTickets), currentBet);
        }
        if (state == KenoGameState::CHECK_DAILY_GOALS) {
            payouts += table->currentPayout();
            // A big win pays at least eight times the bet: 800 on a bet of 100 counts, 799 does
            // not.
            if (table->currentPayout() >= 8 * currentBet) ++bigWinRounds;
            // Experience is the bet; every level reached pays its bonus through the level-up popup.
            xpExperience += currentBet;
            // A loop, so that a bet large enough for several levels is handled. The level is
            // raised before the bonus is read, so the bonus is that of the level reached.
            while (xpExperience >= velmora::data::UserInfo::requiredXpFor(xpLevel)) {
                xpExperience -= velmora::data::UserInfo::requiredXpFor(xpLevel);
                ++xpLevel;
                levelCoins += velmora::data::UserInfo::levelUpBonusCoinsFor(xpLevel);
                levelPowerups += velmora::data::UserInfo::levelUpBonusPowerupsFor(xpLevel);
            }
        }
    });
    engine::ScopedConnection r(table->RedBallPayoutMultipliedEvent,
                               [&](int n) { ++(n == 1 ? singleRed : multiRed); });
    engine::ScopedConnection p(table->PowerupActivatedEvent, [&] { ++activations; });

    for (int round = 0; round < kRounds; ++round) {
        if (round % 25 == 0) {
            board->clearPicks();
            // Rounds 0 to 24 play one pick, 25 to 49 two, up to ten in 225 to 249, then one again.
            // The numbers are seven apart and wrap at 80: round 75 picks 76, 3, 10 and 17. Ten of
            // them span only 63, so none repeats.
            const int picks = 1 + round / 25 % 10;
            for (int n = 0; n < picks; ++n) board->selectNumber(1 + (round + n * 7) % 80);
        }
        if (round % 3 == 0) table->setBet(table->maxBet());
        if (round % 60 == 30 && !table->powerupActive() && u.Powerups() > 0) table->activatePowerup();
        // Counted at the press and not in the PLAYING state, so a press that starts no round is
        // included.
        if (table->currentBetAmount() >= 1000) ++bet1000Presses;
        ASSERT_TRUE(playRound()) << "round " << round;
    }
    // Let a last level-up popup finish paying.
    world.advance(10);

    // Every press counts as a spin, also one an interstitial took instead of a round.
    EXPECT_EQ(counter(Location::CLASSIC, "_spins"), kRounds);
    EXPECT_LE(played, kRounds);
    EXPECT_EQ(u.Coins(), start.coins - bets + payouts + levelCoins);
    EXPECT_EQ(u.Tickets(), expectedTickets);
    EXPECT_EQ(u.Level(), xpLevel);
    EXPECT_EQ(u.Experience(), xpExperience);
    EXPECT_EQ(u.Powerups(), start.powerups - activations + levelPowerups);
    // Plays counts the rounds and every save of the profile.
    EXPECT_EQ(u.Plays() - start.plays, played + (prefs.profileWrites - start.writes));
    EXPECT_EQ(counter(Location::CLASSIC, "_big_win"), bigWinRounds);
    EXPECT_EQ(counter(Location::CLASSIC, "_red"), singleRed);
    EXPECT_EQ(counter(Location::CLASSIC, "_multired"), multiRed);
    EXPECT_EQ(analytics->count("Used_Powerup"), static_cast<std::size_t>(activations));
    EXPECT_EQ(analytics->count("bet_1000"), static_cast<std::size_t>(bet1000Presses));
    // Without a level gained and a powerup used, the checks on bonuses and powerups above would
    // pass without testing much.
    EXPECT_GT(u.Level(), start.level);
    EXPECT_GT(activations, 0);
}

}  // namespace
