/*
 * Drives the home button of the top bar against a real application root and a playable keno table,
 * with web traffic going to a fake client. A click should move the game from IN_GAME to
 * MAIN_LOBBY, raise the profile's home count and send a broadcast check, but do none of this while
 * balls are drawn or a bonus game is due. The tests read the outcome from the game state, the
 * profile, the recorded requests and the ad requests. The last test runs without the fixture to
 * cover a button that has no MainGame.
 */
#include "keno/KenoGameFixture.h"

#include "app/MainGame.h"
#include "engine/platform/FakeHttpClient.h"
#include "hud/HomeButton.h"
#include "hud/TopHud.h"
#include "online/VelmoraWebServices.h"

#include <algorithm>
#include <memory>

using velmora::system::GameState;
using velmora::system::MainGame;

namespace {

// The table fixture with an application root beside it and the top bar over both.
class HomeButtonTest : public KenoGameTest {
protected:
    void SetUp() override {
        KenoGameTest::SetUp();
        // The singleton is reset first so that the fake client is attached to the fresh instance
        // and no requests carry over from an earlier test.
        VelmoraWebServices::resetInstance();
        VelmoraWebServices::instance()->setHttpClient(&http);
        game = std::make_unique<MainGame>();
        // The lobby is entered before the bar is built, so each test starts with the button
        // hidden.
        game->switchState(GameState::MAIN_LOBBY);
        TopHud::create();
        ASSERT_NE(TopHud::instance(), nullptr);
        home = TopHud::instance()->homeButton;
        world.advanceFrames(1);
    }
    void TearDown() override {
        // The application root goes first, then the services that were given a pointer to http,
        // and the base fixture last. The fake client is a member here, so the singleton must not
        // keep using it once the fixture is gone.
        game.reset();
        VelmoraWebServices::resetInstance();
        KenoGameTest::TearDown();
    }

    void enterTable(const LocationContext& room) {
        game->switchState(GameState::IN_GAME);
        open(room);
    }
    std::size_t broadcastChecks() const {
        const auto sent = http.requests();
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const auto& r) {
            return r.request.url.find("broadcasts") != std::string::npos;
        }));
    }

    // Built on the dispatcher of the base fixture's world, which exists by then because base
    // classes are constructed before members.
    engine::FakeHttpClient http{world.dispatcher()};
    std::unique_ptr<MainGame> game;
    HomeButton* home = nullptr;
};

TEST_F(HomeButtonTest, ShownOnlyAtTheTable) {
    EXPECT_FALSE(home->activeSelf());
    game->switchState(GameState::IN_GAME);
    EXPECT_TRUE(home->activeSelf());
    game->switchState(GameState::MAIN_LOBBY);
    EXPECT_FALSE(home->activeSelf());
}

TEST_F(HomeButtonTest, GoesToTheLobbyChecksBroadcastsAndCountsTheTrip) {
    enterTable(classicRoom());
    ASSERT_TRUE(home->activeSelf());
    home->click();
    EXPECT_EQ(game->state(), GameState::MAIN_LOBBY);
    EXPECT_EQ(user().homeCount(), 1);
    EXPECT_EQ(broadcastChecks(), 1u);
    EXPECT_FALSE(home->activeSelf());
    // The first trip is not a fifth one, so no ad is asked for.
    EXPECT_TRUE(ads->interstitialRequests().empty());
}

TEST_F(HomeButtonTest, WaitsWhileTheBallsAreDrawn) {
    enterTable(classicRoom());
    // Without red balls no bonus game follows, so the end of the round is enough to free the
    // button for the second click.
    noRedBalls();
    pick({1, 2, 3, 4, 5});
    table->play();
    ASSERT_EQ(table->state(), KenoGameState::PLAYING);
    home->click();
    EXPECT_EQ(game->state(), GameState::IN_GAME);
    EXPECT_EQ(user().homeCount(), 0);
    EXPECT_EQ(broadcastChecks(), 0u);

    ASSERT_TRUE(finishRound());
    home->click();
    EXPECT_EQ(game->state(), GameState::MAIN_LOBBY);
}

TEST_F(HomeButtonTest, WaitsAfterARedBallBonusWinUntilTheBonusGameHasRun) {
    enterTable(bonusRoom());
    allBallsRed();
    pick({5, 15, 25, 35, 45});
    forceNextWin(0.5f);  // one match, so one red pick
    table->play();
    bool triedDuringBonus = false;
    // The limit of 60 * 30 = 1800 frames keeps a stuck round from looping forever; the state check
    // after the loop then reports it.
    for (int frame = 0; frame < 60 * 30 && table->state() != KenoGameState::PICKING_NUMBERS; ++frame) {
        world.advanceFrames(1);
        const bool bonusPending = table->wonMiniGame() || table->state() == KenoGameState::CHECK_MINI_GAME;
        // PLAYING is left out because the previous test covers it. What remains is the stretch
        // after the draw in which the win is flagged or being checked, and a click is tried on
        // each such frame.
        if (table->state() != KenoGameState::PLAYING && bonusPending) {
            triedDuringBonus = true;
            home->click();
            ASSERT_EQ(game->state(), GameState::IN_GAME) << toString(table->state());
        }
    }
    ASSERT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
    // Without this the test would pass even if the loop had never met a pending bonus.
    EXPECT_TRUE(triedDuringBonus);
    EXPECT_EQ(TinyBonusGame::opened, 1);
    EXPECT_EQ(user().homeCount(), 0);

    home->click();
    EXPECT_EQ(game->state(), GameState::MAIN_LOBBY);
}

TEST_F(HomeButtonTest, EveryFifthTripOffersAnAdToHighLevelNonPayers) {
    struct Case {
        int level;
        int purchases;
        std::size_t ads;
    };
    // Ten trips contain two fifth ones, the 5th and the 10th, so level 10 without purchases
    // expects 2 ads. One level lower, or a single purchase, brings that to 0.
    for (const Case& c : {Case{10, 0, 2}, Case{9, 0, 0}, Case{10, 1, 0}}) {
        user().setHomeCount(0);
        user().setLevel(c.level);
        user().setPurchases(c.purchases);
        // The request list keeps growing over the cases, so each one counts from where the last
        // ended.
        const std::size_t before = ads->interstitialRequests().size();
        for (int trip = 1; trip <= 10; ++trip) {
            game->switchState(GameState::IN_GAME);
            home->click();
            ASSERT_EQ(game->state(), GameState::MAIN_LOBBY);
        }
        EXPECT_EQ(user().homeCount(), 10);
        EXPECT_EQ(ads->interstitialRequests().size() - before, c.ads) << "level " << c.level;
        for (std::size_t i = before; i < ads->interstitialRequests().size(); ++i) {
            EXPECT_TRUE(ads->interstitialRequests()[i]);
        }
    }
}

TEST(HomeButtonAlone, DoesNothingWithoutTheApplicationRoot) {
    velmora::data::UserInfo::resetInstance();
    engine::World world;
    auto* home = world.add(HomeButton::createPrefab());
    world.advanceFrames(1);
    EXPECT_FALSE(home->activeSelf());
    // Calls the handler directly, since the button is inactive here. With no MainGame the trip
    // must not be counted either.
    static_cast<HomeButton*>(home)->onClick();
    EXPECT_EQ(velmora::data::UserInfo::instance()->homeCount(), 0);
    velmora::data::UserInfo::resetInstance();
}

}  // namespace
