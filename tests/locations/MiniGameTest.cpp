/*
 * Exercises the life cycle shared by bonus games with a stub game whose winnings and end are set
 * by the test. The fixture registers two prefabs, one with a canvas group and labels and one bare,
 * and a helper opens either one while counting completions and keeping the last result. Time moves
 * through the world's clock, so checks sit just before and just after the game-over wait and the
 * fade-out. The later tests add daily goals and a Keno table, to check what an ended game reports
 * and in which order.
 */
#include "engine/Assets.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGame.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr const char* kGamePath = "Test/Prefabs/PickGame";
constexpr const char* kBareGamePath = "Test/Prefabs/BareGame";

// The smallest bonus game: the test decides what is won and when it ends.
class PickGame : public MiniGame {
public:
    PickGame() : MiniGame("PickGame") {
        // Both listeners are connected in the constructor because open() announces round 0 before
        // it returns; a listener added after openGame() would miss that first entry.
        RoundStartedEvent.add([this](int round) { rounds.push_back(round); });
        StateChangedEvent.add([this](MiniGameState s) { states.push_back(s); });
    }
    void win(int coins) {
        // Tests read the label straight after win(), so bindUI() has to refresh it without a frame
        // passing. The bare prefab goes through here too, with no label set.
        _totalWinnings += coins;
        bindUI();
    }
    // Logging both hooks lets a test see that leaving the old state comes before entering the new
    // one.
    void startState() override { order.push_back("start"); }
    void endState() override { order.push_back("end"); }

    std::vector<int> rounds;
    std::vector<MiniGameState> states;
    std::vector<std::string> order;
};

class MiniGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs after the fixture's members are built, so the in-memory preferences are
        // already in place when these singletons are reset.
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        engine::Assets::instance().registerPrefab(kGamePath, [] {
            auto game = std::make_unique<PickGame>();
            auto* group = game->addChild<engine::CanvasGroup>("CanvasGroup");
            // Starting transparent makes the fade-in visible to a test: alpha has to climb from 0
            // to 1.
            group->setAlpha(0);
            auto* winnings = group->addChild<engine::Label>("Winnings");
            auto* gameOver = group->addChild<engine::Label>("GameOver");
            // The label starts hidden, so finding it active later proves that endGame() showed it.
            gameOver->setActive(false);
            game->setCanvasGroup(group);
            game->setWinningsText(winnings);
            game->setGameOverText(gameOver);
            return game;
        });
        engine::Assets::instance().registerPrefab(kBareGamePath, [] { return std::make_unique<PickGame>(); });
    }
    void TearDown() override {
        engine::Assets::instance().unregisterPrefab(kGamePath);
        engine::Assets::instance().unregisterPrefab(kBareGamePath);
        // The singletons outlive a fixture, so progress left here would leak into the next test.
        // TearDown runs before the members are destroyed, while the preferences still exist.
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }

    // Returns whatever game is open after the call, or null when there is none or it is not a
    // PickGame. The callback adds to completions, so a second hand-back shows up as 2.
    PickGame* openGame(const char* path = kGamePath) {
        MiniGame::open(MiniGameContext(MiniGameContext::MiniGame::FRONTIER, path, {1, 2}),
                       [this](int winnings) {
                           ++completions;
                           result = winnings;
                       });
        return dynamic_cast<PickGame*>(MiniGame::instance());
    }

    // Declaration order matters: scoped points at prefs, and the world is destroyed before both of
    // them.
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::World world;
    int completions = 0;
    // Empty until a game hands back, which keeps "no completion yet" apart from a completion with
    // 0 coins.
    std::optional<int> result;
};

}  // namespace

TEST_F(MiniGameTest, OpensTheRegisteredGameAndDeliversItsWinningsAfterTheGameOver) {
    PickGame* game = openGame();
    ASSERT_NE(game, nullptr);
    // The reference is taken while the game is open. It must read false one frame after the
    // hand-back, which shows that the object itself is gone and not just the instance pointer.
    engine::Ref<engine::Object> alive = game->ref();
    EXPECT_EQ(game->miniGameContext().assetPath(), kGamePath);
    EXPECT_EQ(game->rounds, (std::vector<int>{0}));
    EXPECT_EQ(game->winningsTextLabel()->text(), "Current Winnings: 0 coins!");
    world.advance(0.2);
    EXPECT_FLOAT_EQ(game->canvasGroup()->alpha(), 1.0f);

    game->win(12500);
    EXPECT_EQ(game->winningsTextLabel()->text(), "Current Winnings: 12,500 coins!");
    game->endGame();
    EXPECT_TRUE(game->gameOverTextLabel()->activeSelf());
    EXPECT_EQ(game->gameOverTextLabel()->text(), "You won 12,500 coins!\n<size=-80>GAME OVER</size>");

    // 2.4 s falls short of the wait, so the game must still be open. The next 0.4 s brings the
    // total to 2.8 s, past the 2.65 s that wait and fade take together.
    world.advance(2.4);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(MiniGame::instance(), game);
    world.advance(0.4);  // the 2.5 s wait and the 0.15 s fade
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, 12500);
    EXPECT_EQ(MiniGame::instance(), nullptr);
    world.advanceFrames(1);
    EXPECT_FALSE(alive);
    world.advance(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(MiniGameTest, ASecondOpenWhileOneIsOpenIsDropped) {
    PickGame* first = openGame();
    int secondCompletions = 0;
    // The kind differs but the path is the same. The request is dropped rather than queued: after
    // the first game closes, no PickGame is left and the second callback has never run.
    MiniGame::open(MiniGameContext(MiniGameContext::MiniGame::CARAVAN, kGamePath),
                   [&](int) { ++secondCompletions; });
    EXPECT_EQ(MiniGame::instance(), first);
    first->endGame();
    world.advance(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(secondCompletions, 0);
    EXPECT_EQ(world.findObjectOfType<PickGame>(), nullptr);
}

TEST_F(MiniGameTest, APathWithoutAGameCompletesAtOnceWithNothing) {
    // No time is advanced before the checks, so the callback has to run inside open() itself, with
    // 0 coins.
    openGame("Test/Prefabs/NoSuchGame");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(MiniGame::instance(), nullptr);

    // A layout without a MiniGame in it is not a bonus game either.
    engine::Assets::instance().registerPrefab("Test/Prefabs/Plain",
                                              [] { return std::make_unique<engine::Object>(); });
    openGame("Test/Prefabs/Plain");
    EXPECT_EQ(completions, 2);
    // The rejected layout was already instantiated; one frame later it must be gone from the
    // world, here looked up by its name.
    world.advanceFrames(1);
    EXPECT_EQ(world.findByName("Object"), nullptr);
    engine::Assets::instance().unregisterPrefab("Test/Prefabs/Plain");
}

TEST_F(MiniGameTest, AGameWithoutACanvasGroupStillClosesAfterTheGameOver) {
    PickGame* game = openGame(kBareGamePath);
    ASSERT_NE(game, nullptr);
    game->win(40);
    game->endGame();
    // Without a group there is nothing to fade, so the hand-back follows the wait directly. 2.45 s
    // is too early; 2.55 s is enough, although a game with a fade would need 2.65 s.
    world.advance(2.45);
    EXPECT_EQ(completions, 0);
    world.advance(0.1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, 40);
}

TEST_F(MiniGameTest, StatesAndRoundsAreAnnouncedOnce) {
    PickGame* game = openGame();
    game->switchState(MiniGame::MiniGameState::PLAYING);
    // Switching to the current state does nothing: no event and no end/start pair. The three calls
    // therefore leave two states and two pairs.
    game->switchState(MiniGame::MiniGameState::PLAYING);
    game->switchState(MiniGame::MiniGameState::WAITING);
    // Each call moves the round on by one, 0 to 1 to 2, and adds nothing to the state log.
    game->startNextRound();
    game->startNextRound();
    EXPECT_EQ(game->states, (std::vector<MiniGame::MiniGameState>{MiniGame::MiniGameState::PLAYING,
                                                                  MiniGame::MiniGameState::WAITING}));
    EXPECT_EQ(game->order, (std::vector<std::string>{"end", "start", "end", "start"}));
    EXPECT_EQ(game->rounds, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(game->currentRound(), 2);
}

TEST_F(MiniGameTest, EndingReportsTheWinningsToTheDailyGoals) {
    DailyGoalManager* goals = DailyGoalManager::instance();
    goals->setDailyGoals(
        {DailyGoalContext("earn-power", "earn_power", 100000, DailyGoalContext::ObjectiveIndex::GENERAL_1),
         DailyGoalContext("bonus", "bonus_game", 3, DailyGoalContext::ObjectiveIndex::GENERAL_2)});
    goals->load();
    PickGame* game = openGame();
    game->win(300);
    game->endGame();
    // Read straight after endGame(), so the coins are reported when the game ends and not when it
    // hands back.
    EXPECT_EQ(goals->dailyGoals()[0].currentProgress(), 300);
    // Without a table there is no bet to measure the winnings against.
    EXPECT_EQ(goals->dailyGoals()[1].currentProgress(), 0);
}

TEST_F(MiniGameTest, AtTheTableWinningsOfAtLeastTheBetCountAsABonusGameAndTheTableHearsFirst) {
    KenoGame::create();
    world.advanceFrames(1);
    KenoGame* table = KenoGame::instance();
    ASSERT_NE(table, nullptr);
    table->init(LocationContext("Frontier", Location::FRONTIER, 1));
    const int bet = table->currentBetAmount();
    // The loop below uses bet - 1 as a winning amount, which needs a positive bet to stay at 0 or
    // above.
    ASSERT_GT(bet, 0);
    std::vector<std::string> order;
    table->MiniGameEndedEvent.add([&] { order.push_back("table"); });

    DailyGoalManager* goals = DailyGoalManager::instance();
    goals->load();
    // The three amounts sit around the limit: one coin under the bet does not count, exactly the
    // bet does, and a win of nothing does not.
    for (int winnings : {bet - 1, bet, 0}) {
        SCOPED_TRACE(winnings);
        // Fresh goals on each pass put progress back to 0, so the expected values belong to one
        // game alone.
        goals->setDailyGoals(
            {DailyGoalContext("earn", "earn_power", 100000, DailyGoalContext::ObjectiveIndex::GENERAL_1,
                              Location::FRONTIER),
             DailyGoalContext("bonus", "bonus_game", 3, DailyGoalContext::ObjectiveIndex::GENERAL_2,
                              Location::FRONTIER)});
        order.clear();
        MiniGame::open(MiniGameContext(MiniGameContext::MiniGame::FRONTIER, kGamePath),
                       [&](int) { order.push_back("done"); });
        auto* game = dynamic_cast<PickGame*>(MiniGame::instance());
        ASSERT_NE(game, nullptr);
        game->win(winnings);
        game->endGame();
        // Long enough for wait and fade, so the slot is free again; otherwise the next pass's
        // open() would be dropped.
        world.advance(3);
        EXPECT_EQ(goals->dailyGoals()[0].currentProgress(), winnings);
        EXPECT_EQ(goals->dailyGoals()[1].currentProgress(), winnings >= bet ? 1 : 0);
        EXPECT_EQ(order, (std::vector<std::string>{"table", "done"}));
    }
}

TEST_F(MiniGameTest, ACancelledFadeStillHandsBackOnceAndTheNextGameOpens) {
    PickGame* game = openGame();
    ASSERT_NE(game, nullptr);
    game->win(30);
    game->endGame();
    world.advance(2.55);  // the fade-out has begun
    engine::Tween::cancel(game->canvasGroup());
    // The cancelled tween can no longer finish the fade, yet the winnings still have to arrive
    // within this half second.
    world.advance(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, 30);
    world.advance(3);
    EXPECT_EQ(completions, 1);
    // A new game opens just when the old one has been cleared, so this also proves that the
    // cancelled fade left nothing behind.
    EXPECT_NE(openGame(), nullptr);
}
