/*
 * Plays Keno rounds on a table built by the fixture and checks what the player ends up with:
 * coins, tickets, counters, popups and the screens shown on the way. A test sets up the user and
 * stored preferences, opens a room, picks numbers on the board, then either runs a whole round
 * with playRound or calls play and steps the world frame by frame to stop at a chosen state. Draws
 * are random, so tests that need a certain result fix the red-ball odds or force the next win
 * after opening the room. The states and log lines gathered by the fixture are shared with the
 * test body, which clears the states just before the step it measures.
 */
#include "KenoGameFixture.h"
#include "keno/MatchedNumbersPanel.h"

#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "hud/TopHud.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoBall.h"
#include "keno/RedBallMultiplierBanner.h"
#include "store/OutOfPopup.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

using velmora::system::PopupId;

namespace {

// --- bets ------------------------------------------------------------------------------------------

TEST_F(KenoGameTest, LadderOpensWithTheLevelAndMaxBetIsTheLargestAffordable) {
    struct Case {
        int level, coins;
        std::vector<int> open;
        int maxBet;
    };
    const std::vector<int> full = KenoGame::betAmounts();
    // The level decides how many rungs are open, counted by position, and the coins then decide
    // which open rung is the max. Level 5 opens five rungs, and 60 coins cover 50 but not 100, so
    // the max is 50. The ladder holds 10 twice, so level 2 adds a rung without raising the bet. At
    // level 40, 9999 coins fall one short of the 10000 rung and give 5000.
    const Case cases[] = {
        {1, 100, {10}, 10},
        {1, 5, {10}, 10},  // nothing affordable: the first entry
        {2, 100, {10, 10}, 10},
        {5, 60, {10, 10, 20, 50, 100}, 50},
        {5, 100, {10, 10, 20, 50, 100}, 100},
        {5, 0, {10, 10, 20, 50, 100}, 10},
        {25, 10'000'000, full, 10000},
        {40, 9999, full, 5000},
    };
    for (const Case& c : cases) {
        user().setLevel(c.level);
        user().setCoins(c.coins);
        EXPECT_EQ(table->avaliableBetAmounts(), c.open) << "level " << c.level;
        EXPECT_EQ(table->maxBet(), c.maxBet) << "level " << c.level << ", coins " << c.coins;
    }
}

TEST_F(KenoGameTest, BetAboveMaxBetSetsMaxBetAsAnUnadjustedMaxBet) {
    user().setLevel(5);
    user().setCoins(60);
    std::vector<std::tuple<int, bool, bool>> events;
    engine::ScopedConnection c(table->BetAmountSetEvent, [&](int amount, bool isMax, bool adjusted) {
        events.emplace_back(amount, isMax, adjusted);
    });
    // With 60 coins the highest covered rung at level 5 is 50, so asking for 100 ends at 50. The
    // event carries the final amount, whether it is the max, and the adjusted flag, which stays
    // false here although the amount differs from the request.
    table->setBet(100);
    EXPECT_EQ(table->currentBetAmount(), 50);
    EXPECT_TRUE(table->isMax());
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_tuple(50, true, false));
    EXPECT_EQ(prefs.getInt("lastBet"), 50);
    ASSERT_NE(analytics->last("Max_Bet_Pushed"), nullptr);
    EXPECT_EQ(analytics->last("Max_Bet_Pushed")->parameter("bet"), "50");

    // 20 lies below the max of 50, so the event reports a plain bet and the analytics count stays
    // at one.
    table->setBet(20);
    EXPECT_EQ(events.back(), std::make_tuple(20, false, false));
    EXPECT_EQ(analytics->count("Max_Bet_Pushed"), 1u);
}

TEST_F(KenoGameTest, BetTheCoinsDoNotCoverOpensTheCoinsPage) {
    // 5 coins cover no rung, so the max falls back to the first entry, 10. The bet is still stored
    // as 10, and the player is sent to the coins page as well.
    user().setCoins(5);
    table->setBet(10);
    EXPECT_EQ(table->currentBetAmount(), 10);
    world.advanceFrames(3);
    auto* popup = popups->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->storePage(), OutOfPopup::DisplayPage::COINS);
}

// --- opening a location ------------------------------------------------------------------------------

TEST_F(KenoGameTest, InitRestoresTheLastBetAndResumesARunningPowerup) {
    // User data and the stored bet have to be in place before the room opens, because opening is
    // what reads them.
    user().setLevel(8);
    user().setCoins(10000);
    user().setPowerups(3);
    // Power plays left over mean a powerup was already running. The table must pick it up as
    // active without taking one of the three powerups in stock or using up a play.
    user().setPowerPlays(4);
    prefs.setInt("lastBet", 250);
    LocationContext room = classicRoom(8);
    room.setBackgroundColor({0.2f, 0.3f, 0.4f, 1});
    room.setBackground("art/rooms/classic.svg");
    open(room);

    EXPECT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
    EXPECT_EQ(table->currentBetAmount(), 250);
    // The pick limit comes from the room, which was made with 8.
    EXPECT_EQ(board->maxSelectsAllowed(), 8);
    EXPECT_TRUE(table->powerupActive());
    EXPECT_EQ(user().Powerups(), 3);  // resumed, not spent
    EXPECT_EQ(user().PowerPlays(), 4);
    EXPECT_EQ(table->backgroundImage->color(), (engine::Color{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(table->backgroundImage->sprite(), "art/rooms/classic.svg");
    const auto* loaded = analytics->last("Location_Loaded");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->parameter("location"), "Classic");
    EXPECT_EQ(loaded->parameter("firstsession"), "False");
}

TEST_F(KenoGameTest, InitWithoutAUsableLastBetStartsAtTheFirstRung) {
    // Zero and a negative number are stored values that cannot be a bet; both must lead to the
    // lowest rung rather than be used as they are.
    for (int stored : {0, -40}) {
        prefs.setInt("lastBet", stored);
        open(classicRoom());
        EXPECT_EQ(table->currentBetAmount(), 10) << "stored " << stored;
    }
    // A missing key is a separate case from a stored zero, so it is checked after the loop with
    // the key removed.
    prefs.deleteKey("lastBet");
    open(classicRoom());
    EXPECT_EQ(table->currentBetAmount(), 10);
}

TEST_F(KenoGameTest, ResetHidesTheTableAndStopsAutoSpin) {
    open(classicRoom());
    // Auto spin is switched on first so that the check after the reset shows it was turned off.
    // The argument of the reset decides only whether the canvas stays visible: auto spin is off
    // even when the table remains shown.
    table->setAutoSpinActive(true);
    KenoGame::resetKenoGame(true);
    EXPECT_TRUE(table->canvas->enabled());
    EXPECT_FALSE(table->autoSpinActive());
    KenoGame::resetKenoGame(false);
    EXPECT_FALSE(table->canvas->enabled());
    EXPECT_EQ(KenoGame::instance(), table);  // reused, not rebuilt
}

TEST_F(KenoGameTest, AutoSpinKeepsTheScreenAwakeAndAlwaysReports) {
    std::vector<bool> reported;
    engine::ScopedConnection c(table->AutoSpinChangedEvent, [&](bool on) { reported.push_back(on); });
    table->setAutoSpinActive(true);
    EXPECT_EQ(appInfo.sleepTimeout(), engine::AppInfo::kSleepNever);
    // Setting the same value again still raises the event, so a listener gets true twice and
    // cannot take a call as a sign that the value changed.
    table->setAutoSpinActive(true);
    table->setAutoSpinActive(false);
    EXPECT_EQ(appInfo.sleepTimeout(), engine::AppInfo::kSleepSystemSetting);
    EXPECT_EQ(reported, (std::vector<bool>{true, true, false}));
}

// --- a round ---------------------------------------------------------------------------------------

TEST_F(KenoGameTest, PlayWithoutPicksIsRefused) {
    open(classicRoom());
    const int coins = user().Coins();
    // Drops the states reported while the room opened, so that whatever is in the list afterwards
    // was caused by play.
    states.clear();
    table->play();
    world.advance(1);
    EXPECT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(user().Coins(), coins);
    EXPECT_EQ(counter(Location::CLASSIC, "_spins"), 0);
    // A refused play must not count towards the ads. The counter stays at 10 here, while a round
    // that is really played moves it to 11.
    EXPECT_EQ(table->adSpins, 10);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
        return line.find("no numbers picked") != std::string::npos;
    }));
}

TEST_F(KenoGameTest, ARoundWalksEveryStateAndPaysFromTheTable) {
    user().setCoins(1000);
    open(classicRoom());
    // Red balls would raise the payout or open a bonus game, so they are ruled out to let the
    // payout be compared with the plain pay table.
    noRedBalls();
    pick({7, 21, 42, 63, 80});
    int landed = 0;
    engine::ScopedConnection c(board->NumberWonEvent, [&](int, bool) { ++landed; });
    states.clear();
    const int plays = user().Plays();

    ASSERT_TRUE(playRound());
    EXPECT_EQ(states,
              (std::vector<KenoGameState>{KenoGameState::PLAYING, KenoGameState::END_PLAYING,
                                          KenoGameState::CHECK_CLASSIC_RED_BALL,
                                          KenoGameState::CHECK_MINI_GAME, KenoGameState::AWARD_WINNINGS,
                                          KenoGameState::CHECK_DAILY_GOALS, KenoGameState::PICKING_NUMBERS}));
    // The event is raised for each of the 20 drawn balls, not just for those that match a pick.
    EXPECT_EQ(landed, 20);
    const std::vector<int>& drawn = table->chosenNumbers();
    ASSERT_EQ(drawn.size(), 20u);
    // A set drops repeats, so a size of 20 shows that no number was drawn twice.
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 20u);

    // Walks the picks rather than the draw, so the expected winners stand in pick order and not in
    // the order the balls came out.
    std::vector<int> expectedWinners;
    for (int n : {7, 21, 42, 63, 80}) {
        if (std::find(drawn.begin(), drawn.end(), n) != drawn.end()) expectedWinners.push_back(n);
    }
    EXPECT_EQ(table->winningNumbers(), expectedWinners);
    EXPECT_EQ(table->currentPayout(), basePayout());
    // The bet of 10 is taken and the payout added on top. A round that pays 10 therefore leaves
    // the player at 1000 again.
    EXPECT_EQ(user().Coins(), 1000 - 10 + table->currentPayout());
    EXPECT_EQ(user().Tickets(), 1);
    EXPECT_GT(user().Plays(), plays);  // the round and its saves
    EXPECT_EQ(counter(Location::CLASSIC, "_spins"), 1);
    EXPECT_EQ(table->adSpins, 11);
    // The picks survive the round.
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{7, 21, 42, 63, 80}));
}

TEST_F(KenoGameTest, BallsFillTheLeftColumnFirstOrAlternateWhenStaggered) {
    open(classicRoom());
    pick({1});
    ASSERT_TRUE(playRound());
    // Fetched once and read again after the second room opens, so this test relies on the table
    // keeping the same ball objects from room to room.
    const auto& balls = table->balls();
    ASSERT_EQ(balls.size(), 20u);
    // The ball at index i shows the number drawn at index i. The first ten go to the left tube and
    // the rest to the right.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(balls[static_cast<std::size_t>(i)]->parent(),
                  i < 10 ? static_cast<engine::Object*>(table->leftBallGrid()) : table->rightBallGrid())
            << "ball " << i;
        EXPECT_EQ(balls[static_cast<std::size_t>(i)]->number(),
                  table->chosenNumbers()[static_cast<std::size_t>(i)]);
    }

    // The style is read from the room, so the staggered order needs a room opened anew. Even
    // indexes then go left and odd ones right.
    LocationContext staggered = classicRoom();
    staggered.setDefaultAnimStyle(velmora::system::AnimationStyles::BOUNCE_IN_STAGGERED);
    open(staggered);
    pick({1});
    ASSERT_TRUE(playRound());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(balls[static_cast<std::size_t>(i)]->parent(),
                  i % 2 == 0 ? static_cast<engine::Object*>(table->leftBallGrid()) : table->rightBallGrid())
            << "ball " << i;
    }
}

// Top and bottom of an upright object's rect on the canvas, from its centre (a scatter ball spins
// about its centre, which leaves its round face where it is).
struct Span {
    float bottom, top;
};
// Only the centre goes through the transform; the height is the object's own and is not scaled. A
// centre at y 100 with a height of 60 gives 70 and 130.
Span worldSpan(const engine::Object* o) {
    const engine::Vec2 min = o->rectMin(), size = o->rectSize();
    const float y = o->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2}).y;
    return {y - size.y / 2, y + size.y / 2};
}

TEST_F(KenoGameTest, DrawnBallsStayReadableInTheirTubesInEveryStyle) {
    // Y grows upwards, so the bar's lower edge is the table's top minus the bar's height. A ball
    // whose top lies above this value would be covered by the bar.
    const float barBottom = worldSpan(table).top - TopHud::kBarHeight;
    // Turns each index into a style, which requires the enum values to run from zero without gaps.
    for (int s = 0; s < velmora::system::kAnimationStylesCount; ++s) {
        const auto style = static_cast<velmora::system::AnimationStyles>(s);
        SCOPED_TRACE(velmora::system::toString(style));
        LocationContext room = classicRoom();
        room.setDefaultAnimStyle(style);
        open(room);
        pick({1, 2, 3});
        table->play();
        // Any two balls one can see in a tube, falling or landed, keep their numbers clear of each other:
        // a bounce may press one ball's rim on the next, never its number (the middle of the ball).
        const float clear = KenoBall::kSize - 14;
        // Starts far above any real distance and is made anew for each style, so it holds the
        // smallest gap seen in that style alone.
        float closest = 1e9f;
        // Checks every frame and not just the resting places, because balls come closest while
        // they fall and bounce. The cap of 600 frames keeps a round that never leaves PLAYING from
        // hanging the test.
        for (int frame = 0; frame < 600 && table->state() == KenoGameState::PLAYING; ++frame) {
            world.advanceFrames(1);
            for (engine::Object* column : {static_cast<engine::Object*>(table->leftBallGrid()),
                                           static_cast<engine::Object*>(table->rightBallGrid())}) {
                std::vector<float> centres;
                for (KenoBall* ball : table->balls()) {
                    // Balls in the pool or the other tube have another parent, and a nearly
                    // transparent ball cannot hide a number, so both are left out of the
                    // comparison.
                    if (ball->parent() != column || ball->canvasGroup->alpha() <= 0.05f) continue;
                    const Span span = worldSpan(ball->ballRect);
                    centres.push_back((span.bottom + span.top) / 2);
                }
                for (std::size_t i = 0; i < centres.size(); ++i) {
                    for (std::size_t j = i + 1; j < centres.size(); ++j)
                        closest = std::min(closest, std::fabs(centres[i] - centres[j]));
                }
            }
        }
        EXPECT_GE(closest, clear);
        // The round has to be completed before the next style opens its room, and the balls are
        // then at rest for the check against the top bar.
        ASSERT_TRUE(finishRound());
        for (KenoBall* ball : table->balls()) {
            EXPECT_LE(worldSpan(ball->ballRect).top, barBottom)
                << "ball " << ball->number() << " is under the top bar";
        }
    }
}

TEST_F(KenoGameTest, AnotherRoomOpensWithEmptyTubes) {
    open(classicRoom());
    pick({1, 2, 3});
    // Playing a full round first puts balls in the tubes. Opening the next room must take them
    // back to the pool and make them invisible, or the old draw would show in the new room.
    ASSERT_TRUE(playRound());
    open(bonusRoom());
    for (KenoBall* ball : table->balls()) {
        EXPECT_EQ(ball->parent(), table->ballPoolContainer());
        EXPECT_FLOAT_EQ(ball->canvasGroup->alpha(), 0);
    }
}

TEST_F(KenoGameTest, EveryBetBuysTicketsUpToTheCap) {
    struct Case {
        int tickets, bet, after;
    };
    // A bet of 10 buys 1 ticket, 250 buys 3 and 1000 buys 10. With 14999 tickets, three more would
    // make 15002, so the total stops at 15000; at the cap nothing is added.
    const Case cases[] = {{0, 250, 3}, {0, 10, 1}, {5, 1000, 15}, {14999, 250, 15000}, {15000, 10, 15000}};
    user().setLevel(20);
    open(classicRoom());
    pick({9});
    for (const Case& c : cases) {
        // Coins are refilled for each case so that earlier bets cannot leave too few for the next
        // one, which would lower the bet and change the tickets bought.
        user().setCoins(100000);
        user().setTickets(c.tickets);
        table->setBet(c.bet);
        ASSERT_TRUE(playRound());
        EXPECT_EQ(user().Tickets(), c.after) << c.tickets << " tickets, bet " << c.bet;
    }
}

TEST_F(KenoGameTest, TooFewCoinsToPlayOpensTheCoinsPageAndItsCloseLowersTheBet) {
    user().setLevel(5);
    user().setCoins(1000);
    open(classicRoom());
    // The bet is set while 1000 coins cover it, and the coins are cut to 60 only afterwards. In
    // the other order setBet would lower the bet at once and play would have nothing to refuse.
    table->setBet(100);
    pick({3, 4});
    user().setCoins(60);
    table->setAutoSpinActive(true);
    std::vector<std::tuple<int, bool, bool>> bets;
    engine::ScopedConnection c(table->BetAmountSetEvent, [&](int amount, bool isMax, bool adjusted) {
        bets.emplace_back(amount, isMax, adjusted);
    });
    states.clear();

    table->play();
    // The refused play changes no state and takes no coins, and it switches auto spin off so that
    // the table does not go on trying behind the popup.
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_EQ(user().Coins(), 60);
    world.advanceFrames(3);
    auto* popup = popups->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->storePage(), OutOfPopup::DisplayPage::COINS);
    // Closing without buying is what lowers the bet: 60 coins cover 50, so the event reports 50 as
    // the max, this time with the adjusted flag set.
    popup->onCloseClick();
    world.advance(1);
    ASSERT_FALSE(bets.empty());
    EXPECT_EQ(bets.back(), std::make_tuple(50, true, true));
    EXPECT_EQ(table->currentBetAmount(), 50);
}

// --- red balls ---------------------------------------------------------------------------------------

TEST_F(KenoGameTest, ClassicRedBallsRaiseToTheBetAndDoubleOncePerRedPick) {
    user().setCoins(100000);
    open(classicRoom());
    allBallsRed();
    pick({2, 13, 29, 44, 58, 71});
    std::vector<int> multiplied;
    engine::ScopedConnection c(table->RedBallPayoutMultipliedEvent, [&](int n) { multiplied.push_back(n); });
    std::set<int> matchCountsSeen;
    int singles = 0, multiples = 0;
    // The draw is left random, so rounds repeat until both one match and two matches have been
    // seen. If 60 rounds do not bring them, the checks after the loop fail.
    for (int round = 0; round < 60 && (matchCountsSeen.count(1) == 0 || matchCountsSeen.count(2) == 0);
         ++round) {
        const int coins = user().Coins();
        multiplied.clear();
        table->play();
        // Stop in the banner's wait to read it.
        for (int f = 0; f < 600 && table->state() == KenoGameState::PLAYING; ++f) world.advanceFrames(1);
        const int matches = static_cast<int>(table->winningNumbers().size());
        if (matches > 0) {
            ASSERT_EQ(table->state(), KenoGameState::CHECK_CLASSIC_RED_BALL);
            // Each red match doubles once more, so the label shows 2 to the power of the matches:
            // 2 for one, 4 for two, 8 for three.
            EXPECT_EQ(table->redBallMultiplierBanner->multiplierText->text(),
                      RedBallMultiplierBanner::multiplierLabel(1 << matches));
        }
        ASSERT_TRUE(finishRound());
        const int base = basePayout();
        if (matches == 0) {
            EXPECT_TRUE(multiplied.empty());
            EXPECT_EQ(table->currentPayout(), base);
        } else {
            // One event for the whole round carries the number of red matches; there is no
            // separate event for each ball.
            EXPECT_EQ(multiplied, std::vector<int>{matches});
            EXPECT_EQ(table->redBallCount(), matches);
            // The payout is first raised to the bet of 10 if it is lower, and only then doubled
            // for each match. A base of 0 with one match gives 10 shifted by 1, which is 20;
            // doubling the 0 would have left nothing.
            EXPECT_EQ(table->currentPayout(), std::max(base, 10) << matches) << matches << " red matches";
            (matches == 1 ? singles : multiples) += 1;
        }
        EXPECT_EQ(user().Coins(), coins - 10 + table->currentPayout());
        matchCountsSeen.insert(matches);
    }
    // One match of six pays nothing and becomes 2 × bet; two pay 1 × bet and become 4 × bet.
    EXPECT_EQ(matchCountsSeen.count(1), 1u);
    EXPECT_EQ(matchCountsSeen.count(2), 1u);
    // A round with a single red match goes to one counter and a round with two or more to the
    // other, so no round is counted in both.
    EXPECT_EQ(counter(Location::CLASSIC, "_red"), singles);
    EXPECT_EQ(counter(Location::CLASSIC, "_multired"), multiples);
}

TEST_F(KenoGameTest, ARedPickInABonusRoomOpensItsGameAndAddsItsWinnings) {
    user().setCoins(100000);
    open(bonusRoom());
    allBallsRed();
    pick({5, 15, 25, 35, 45});
    forceNextWin(0.5f);  // one match, so one red pick
    int ended = 0;
    engine::ScopedConnection c(table->MiniGameEndedEvent, [&] { ++ended; });
    // The banner's two seconds are the game's warning: its art is asked for when it shows.
    std::vector<std::string> announced;
    engine::ScopedConnection a(engine::Assets::instance().LoadRequestedEvent, [&](const std::string& path) {
        EXPECT_EQ(TinyBonusGame::opened, 0) << "asked for after the game opened";
        announced.push_back(path);
    });
    // On before the round so that the check below shows the bonus game turning it off.
    table->setAutoSpinActive(true);
    const int coins = user().Coins();

    table->play();
    for (int f = 0; f < 600 && table->state() != KenoGameState::CHECK_MINI_GAME; ++f) world.advanceFrames(1);
    ASSERT_EQ(table->state(), KenoGameState::CHECK_MINI_GAME);
    EXPECT_TRUE(table->miniGameBanner->activeSelf());
    EXPECT_EQ(announced, std::vector<std::string>{TinyBonusGame::kAssetPath});
    EXPECT_FALSE(table->autoSpinActive());
    // 1.9 and then 0.2 seconds put the two checks on either side of the two-second mark.
    world.advance(1.9);
    EXPECT_EQ(TinyBonusGame::opened, 0);  // the banner shows for two seconds first
    world.advance(0.2);
    EXPECT_EQ(TinyBonusGame::opened, 1);
    EXPECT_FALSE(table->miniGameBanner->activeSelf());
    ASSERT_TRUE(finishRound());

    EXPECT_EQ(ended, 1);
    EXPECT_EQ(table->winningNumbers().size(), 1u);
    const int base = basePayout();
    EXPECT_EQ(table->currentPayout(), base + TinyBonusGame::prize);  // never doubled here
    EXPECT_EQ(user().Coins(), coins - 10 + base + TinyBonusGame::prize);
    EXPECT_FALSE(table->wonMiniGame());
    // A red pick in a bonus room does not count towards the red-ball counter, which the classic
    // room raises.
    EXPECT_EQ(counter(Location::OLD_GROVE, "_red"), 0);
    const auto* played = analytics->last("MiniGame_Played");
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->parameter("location"), "Old Grove");
    EXPECT_EQ(played->parameter("level"), "1");
    EXPECT_EQ(played->parameter("purchaser"), "False");
    EXPECT_EQ(played->parameter("firstsession"), "False");
}

// --- powerups ----------------------------------------------------------------------------------------

TEST_F(KenoGameTest, APowerupIsTenPowerPlaysEndingInTheTenthRound) {
    user().setCoins(100000);
    user().setPowerups(2);
    open(classicRoom());
    // A red win would end the powerup before its tenth round, so red balls are kept out.
    noRedBalls();
    pick({11, 12, 13});
    int activated = 0, ended = 0;
    engine::ScopedConnection a(table->PowerupActivatedEvent, [&] { ++activated; });
    engine::ScopedConnection e(table->PowerupEndedEvent, [&] { ++ended; });
    KenoGameState endedIn = KenoGameState::NONE;
    // A second listener on the same event notes the table's state at the moment it fires. This
    // ties the end of the powerup to END_PLAYING in the tenth round, before the winnings are
    // awarded.
    engine::ScopedConnection s(table->PowerupEndedEvent, [&] { endedIn = table->state(); });

    table->activatePowerup();
    EXPECT_EQ(user().Powerups(), 1);
    EXPECT_EQ(user().PowerPlays(), 10);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(analytics->last("Used_Powerup")->parameter("powerups"), "1");
    EXPECT_EQ(analytics->last("Used_Powerup")->parameter("location"), "Classic");
    for (int round = 1; round <= 9; ++round) {
        ASSERT_TRUE(playRound());
        EXPECT_TRUE(table->powerupActive()) << "round " << round;
        // Each round uses one power play, so the count runs from 9 down to 1 and the powerup is
        // still active after the ninth.
        EXPECT_EQ(user().PowerPlays(), 10 - round);
    }
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(playRound());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endedIn, KenoGameState::END_PLAYING);
    EXPECT_FALSE(table->powerupActive());
    EXPECT_EQ(user().PowerPlays(), 0);
    EXPECT_EQ(user().Powerups(), 1);
}

TEST_F(KenoGameTest, AClassicRedWinEndsThePowerupEarly) {
    user().setCoins(100000);
    user().setPowerups(1);
    open(classicRoom());
    pick({1, 2, 3, 4, 5});
    KenoGameOddsContext odds = KenoGameOddsContext::defaults();
    // Only the list used during a powerup is set to certainty. Together with the one forced match
    // this makes sure of exactly one red pick.
    odds.miniGameRedOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);  // only power plays are red
    table->setOdds(odds);
    table->activatePowerup();
    forceNextWin(0.5f);
    ASSERT_TRUE(playRound());
    EXPECT_EQ(table->redBallCount(), 1);
    EXPECT_FALSE(table->powerupActive());
    // The nine power plays that would have remained are dropped along with the powerup, and the
    // spent powerup is not given back.
    EXPECT_EQ(user().PowerPlays(), 0);
    EXPECT_EQ(user().Powerups(), 0);
}

TEST_F(KenoGameTest, NoPowerupsLeftOpensThePowerupsPage) {
    user().setPowerups(0);
    open(classicRoom());
    // With none in stock the call starts nothing and leads to the powerups page, not to the coins
    // page used for a bet that is too high.
    table->activatePowerup();
    EXPECT_FALSE(table->powerupActive());
    world.advanceFrames(3);
    auto* popup = popups->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->storePage(), OutOfPopup::DisplayPage::POWERUPS);
}

// --- forced wins, streaks and big wins --------------------------------------------------------------------

TEST_F(KenoGameTest, AForcedWinGivesTheSmallestMatchCountReachingItsMultiplier) {
    user().setCoins(100000);
    open(classicRoom());
    noRedBalls();
    pick({10, 20, 30, 40, 50});
    std::vector<std::pair<int, bool>> bigWins;
    engine::ScopedConnection c(table->BigWinEvent,
                               [&](int amount, bool mega) { bigWins.emplace_back(amount, mega); });
    // For five picks, four matches pay 8 times the bet, the lowest count that reaches the request,
    // so the bet of 10 pays 80.
    forceNextWin(8);
    ASSERT_TRUE(playRound());
    EXPECT_EQ(table->winningNumbers(), (std::vector<int>{10, 20, 30, 40}));  // the first four picked
    EXPECT_EQ(table->currentPayout(), 80);
    EXPECT_EQ(user().forceWin(), 0.0f);
    // Exactly 8 × bet is a big win, not a mega one, and counts as a big win for the achievement.
    EXPECT_EQ(bigWins, (std::vector<std::pair<int, bool>>{{80, false}}));
    EXPECT_EQ(counter(Location::CLASSIC, "_big_win"), 1);

    // Picks survive a round, so the old five must be cleared before choosing a single number.
    board->clearPicks();
    pick({10});
    forceNextWin(8);
    ASSERT_TRUE(playRound());
    EXPECT_EQ(user().forceWin(), 0.0f);  // consumed though no single-pick match pays 8 ×
    EXPECT_LE(table->winningNumbers().size(), 1u);
}

TEST_F(KenoGameTest, BigWinStartsStrictlyAboveFiveAndMegaAboveEightTimesTheBet) {
    struct Case {
        std::vector<int> picks;
        float forced;
        int payout;
        bool big, mega;
    };
    // The forced value is a minimum and not the result itself: asking for 9 with five picks skips
    // the 8-times row and lands on five matches, which pay 50 times.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, 5, 50, false, false},  // 6 picks, 4 matches: exactly 5 ×
        {{1, 2, 3, 4, 5}, 8, 80, true, false},      // 5 picks, 4 matches: exactly 8 ×
        {{1, 2, 3, 4, 5}, 9, 500, true, true},      // 5 picks, 5 matches: 50 ×
    };
    user().setCoins(100000);
    open(classicRoom());
    noRedBalls();
    for (const Case& c : cases) {
        board->clearPicks();
        pick(c.picks);
        std::vector<std::pair<int, bool>> bigWins;
        // Declared after the vector it fills, so it is destroyed first at the end of each pass and
        // cannot write into a vector that is gone.
        engine::ScopedConnection conn(table->BigWinEvent, [&](int a, bool m) { bigWins.emplace_back(a, m); });
        forceNextWin(c.forced);
        table->play();
        for (int f = 0; f < 600 && table->state() == KenoGameState::PLAYING; ++f) world.advanceFrames(1);
        EXPECT_EQ(table->currentPayout(), c.payout);
        if (c.big) {
            // The round waits for the overlay.
            EXPECT_EQ(table->state(), KenoGameState::AWARD_WINNINGS);
            EXPECT_TRUE(table->bigWinAnimation->activeSelf());
            ASSERT_EQ(bigWins.size(), 1u);
            EXPECT_EQ(bigWins[0], std::make_pair(c.payout, c.mega));
        } else {
            // With no banner or overlay to wait for, the round runs from PLAYING through the
            // remaining states to PICKING_NUMBERS within the same frame.
            EXPECT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
            EXPECT_TRUE(bigWins.empty());
        }
        ASSERT_TRUE(finishRound());
    }
}

TEST_F(KenoGameTest, AStreakCountsOnlyOnItsThirdWin) {
    user().setCoins(100000);
    open(classicRoom());
    noRedBalls();
    pick({10, 20, 30, 40, 50});
    std::vector<int> streakAfter;
    for (int round = 0; round < 5; ++round) {
        forceNextWin(8);
        ASSERT_TRUE(playRound());
        streakAfter.push_back(counter(Location::CLASSIC, "_streak"));
    }
    // The counter rises at the third win in a row and then stands still, while the streak itself
    // goes on to 5. It takes a broken streak and three new wins to raise the counter again.
    EXPECT_EQ(streakAfter, (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(table->currentStreak(), 5);

    // A round that pays no more than the bet breaks the streak; three more wins count again.
    board->clearPicks();
    pick({10, 20, 30, 40, 50, 60});
    forceNextWin(0.5f);  // 6 picks: two matches pay exactly the bet
    ASSERT_TRUE(playRound());
    EXPECT_EQ(table->currentPayout(), 10);
    EXPECT_EQ(table->currentStreak(), 0);
    board->clearPicks();
    pick({10, 20, 30, 40, 50});
    for (int round = 0; round < 3; ++round) {
        forceNextWin(8);
        ASSERT_TRUE(playRound());
    }
    EXPECT_EQ(counter(Location::CLASSIC, "_streak"), 2);
}

// --- interstitials -----------------------------------------------------------------------------------

TEST_F(KenoGameTest, TheInterstitialPlayShowsAnAdInsteadOfARound) {
    user().setLevel(10);
    user().setCoins(100000);
    open(classicRoom());
    pick({4});
    table->adSpins = 119;
    ASSERT_TRUE(playRound());  // 120: the ad is fetched, the round plays
    // The recorded flag tells the two requests apart: false when the ad is only fetched at 120,
    // true when it is shown at 122.
    EXPECT_EQ(ads->interstitialRequests(), std::vector<bool>{false});
    ASSERT_TRUE(playRound());  // 121
    table->setAutoSpinActive(true);
    states.clear();
    const int coins = user().Coins();

    table->play();  // 122
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(user().Coins(), coins);
    // The press that shows the ad moves the counter from 121 past 122 to 123. The next press
    // therefore no longer meets the ad's count and plays a round, ending at 124.
    EXPECT_EQ(table->adSpins, 123);
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_EQ(ads->interstitialRequests(), (std::vector<bool>{false, true}));

    table->play();  // the next press plays
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
    ASSERT_TRUE(finishRound());
    EXPECT_EQ(table->adSpins, 124);
}

TEST_F(KenoGameTest, PurchasersAndLowLevelsSeeNoInterstitials) {
    // Each pair misses just one condition: level 9 is too low, and at level 10 the single purchase
    // rules the ad out.
    for (auto [level, purchases] : {std::pair{9, 0}, std::pair{10, 1}}) {
        user().setLevel(level);
        user().setPurchases(purchases);
        user().setCoins(100000);
        open(classicRoom());
        pick({4});
        // The next play reaches 122, the count at which the ad would be shown, so a round played
        // here proves that the ad was held back.
        table->adSpins = 121;
        ASSERT_TRUE(playRound());
        EXPECT_EQ(table->adSpins, 122) << "level " << level << ", purchases " << purchases;
        EXPECT_TRUE(ads->interstitialRequests().empty());
    }
}

}  // namespace

namespace {

TEST_F(KenoGameTest, RedBallOddsAreSceneDataStartingFromTheDefaults) {
    const KenoGameOddsContext defaults = KenoGameOddsContext::defaults();
    // The lists are indexed by the number of picks, 0 to 20, hence 21 entries.
    ASSERT_EQ(defaults.miniGameOdds.size(), 21u);
    ASSERT_EQ(defaults.miniGameRedOdds.size(), 21u);
    struct Case {
        int picks;
        float odds, redOdds;
    };
    // In these rows the powerup odds are 25 times the normal ones and stop at 1. Three picks give
    // 0.027 times 25, or 0.675, while one pick would give 2 and is held at 1.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0.08f, 1}, Case{3, 0.027f, 0.675f},
                          Case{6, 0.0133f, 0.3325f}, Case{11, 0.0073f, 0.1825f}, Case{20, 0.004f, 0.1f}}) {
        EXPECT_EQ(defaults.chance(c.picks, false), c.odds) << c.picks << " picks";
        EXPECT_EQ(defaults.chance(c.picks, true), c.redOdds) << c.picks << " picks";
    }
    EXPECT_EQ(defaults.chance(21, false), 0);
    EXPECT_EQ(table->miniGameOdds(), defaults.miniGameOdds);
    EXPECT_EQ(table->miniGameRedOdds(), defaults.miniGameRedOdds);

    // A scene may carry its own lists; a short one is reported and leaves the missing counts without red.
    KenoGameOddsContext scene = defaults;
    // Only the named list is replaced. The other keeps its values because the scene began as a
    // copy of the defaults.
    ASSERT_TRUE(engine::fromJsonText(R"({"miniGameOdds":[0,0.5,0.5]})", scene));
    table->setOdds(scene);
    EXPECT_EQ(table->odds().chance(2, false), 0.5f);
    // The list from the scene ends at index 2, so five picks lie beyond it and get a chance of
    // zero instead of the default.
    EXPECT_EQ(table->odds().chance(5, false), 0);
    EXPECT_EQ(table->miniGameRedOdds(), defaults.miniGameRedOdds);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
        return line.find("red-ball odds") != std::string::npos;
    }));
}

}  // namespace

TEST_F(KenoGameTest, ThePanelUnderTheBoardCountsUpToTheAmountWon) {
    user().setCoins(100000);
    open(classicRoom());
    noRedBalls();
    pick({10, 20, 30, 40, 50});
    // Four matches out of five picks pay 80, so the panel has a known sum to show.
    forceNextWin(8);
    ASSERT_TRUE(playRound());
    ASSERT_EQ(table->currentPayout(), 80);
    auto* panel = table->findInChildren<MatchedNumbersPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->displayText, nullptr);
    EXPECT_EQ(panel->displayText->text(), "YOU WON\n80");
    ASSERT_NE(panel->summaryText, nullptr);
    // Looks only for the amount inside the summary, leaving the rest of its wording free, and
    // prints the whole text on failure.
    EXPECT_NE(panel->summaryText->text().find("won 80"), std::string::npos) << panel->summaryText->text();
}
