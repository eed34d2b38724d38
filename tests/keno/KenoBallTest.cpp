/*
 * Checks how a drawn ball looks and when it lands, first with single balls on a board fixture and
 * then over a whole round at the real table. init sets a ball's number and lifts it 500 units
 * above its place; animateIn waits out a delay, drops it in half a second and calls back on
 * landing. The animation style comes from the location, so a test opens the location before it
 * animates. Time passes only when the world is advanced, which lets landings be checked to the
 * frame.
 */
#include "KenoBoardFixture.h"

#include "app/SettingsContext.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoBall.h"

#include <cmath>

using velmora::system::AnimationStyles;

namespace {
// One step of the clock at 60 frames a second, used to stop a single frame short of a landing.
constexpr double kFrame = 1.0 / 60.0;
}

class KenoBallTest : public KenoBoardFixture {
protected:
    KenoBall* addBall() { return game->attach(KenoBall::createPrefab()); }

    // The style has to be set before the location is opened, because the balls take it from there.
    void openWithStyle(AnimationStyles style) {
        LocationContext location = makeLocation(10);
        location.setDefaultAnimStyle(style);
        open(location);
    }
};

TEST_F(KenoBallTest, InitShowsTheNumberOnTheRightBallAboveItsPlace) {
    KenoBall* ball = addBall();
    ball->init(17, false);
    EXPECT_EQ(ball->numberText->text(), "17");
    EXPECT_EQ(ball->numberText->color(), engine::Color::white());
    EXPECT_EQ(ball->ballImage->sprite(), ball->desatBallSprite);
    EXPECT_FLOAT_EQ(ball->ballRect->localPosition().x, 0);
    EXPECT_FLOAT_EQ(ball->ballRect->localPosition().y, 500);

    // The second argument marks a power ball, which has black text on the other sprite. The same
    // ball is used again to show that init replaces the earlier look completely.
    ball->init(64, true);
    EXPECT_EQ(ball->numberText->text(), "64");
    EXPECT_EQ(ball->numberText->color(), engine::Color::black());
    EXPECT_EQ(ball->ballImage->sprite(), ball->kenoBallSprite);
    EXPECT_TRUE(ball->isPower());
    // Starting again never stacks the drop height.
    EXPECT_FLOAT_EQ(ball->ballRect->localPosition().y, 500);
}

TEST_F(KenoBallTest, LandsHalfASecondAfterItsDelay) {
    openWithStyle(AnimationStyles::SMOOTH);
    KenoBall* ball = addBall();
    ball->reset();
    ball->init(5, false);
    int landed = 0;
    // A delay of 0.4 s and a fall of 0.5 s put the landing at 0.9 s. The clock below stops at 0.4
    // s, then one frame before 0.9 s, then on it.
    ball->animateIn(0.4f, [&] { ++landed; });
    EXPECT_FLOAT_EQ(ball->canvasGroup->alpha(), 0);

    world.advance(0.4);
    EXPECT_FLOAT_EQ(ball->ballRect->localPosition().y, 500);  // still waiting for its turn
    world.advance(0.5 - kFrame);
    EXPECT_EQ(landed, 0);
    world.advanceFrames(1);
    EXPECT_EQ(landed, 1);
    EXPECT_FLOAT_EQ(ball->ballRect->localPosition().y, 0);
    EXPECT_FLOAT_EQ(ball->canvasGroup->alpha(), 1);
    world.advance(1);
    EXPECT_EQ(landed, 1);
}

TEST_F(KenoBallTest, TwentyBallsLandOneAfterAnotherAtTheSpeedsDelay) {
    openWithStyle(AnimationStyles::BOUNCE_IN);
    std::vector<KenoBall*> balls;
    // A value of -1 marks a ball that has not landed, so a callback that never comes fails the
    // time check.
    std::vector<double> landedAt(20, -1);
    const double start = world.time().time;
    for (int i = 0; i < 20; ++i) {
        KenoBall* ball = addBall();
        ball->reset();
        ball->init(i + 1, false);
        // The index is captured by value, because the loop has moved on by the time the callback
        // runs.
        ball->animateIn(static_cast<float>(i) * 0.2f, [&, i] { landedAt[i] = world.time().time - start; });
        balls.push_back(ball);
    }
    // The last ball starts at 19 * 0.2 = 3.8 s and lands at 4.3 s, so all twenty are down by now.
    world.advance(4.5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(landedAt[i], i * 0.2 + 0.5, 1e-6) << i;
        if (i > 0) {
            EXPECT_GT(landedAt[i], landedAt[i - 1]) << i;
        }
    }
}

TEST_F(KenoBallTest, RainbowStylesGlowUntilTheBallLands) {
    openWithStyle(AnimationStyles::RAINBOW_STAGGERED);
    KenoBall* ball = addBall();
    ball->reset();
    ball->init(9, false);
    bool glowAtLanding = false;
    // The glow is read inside the callback to show that it is still on at the moment of landing
    // and goes out only after that.
    ball->animateIn(0, [&] { glowAtLanding = ball->glowOverlay->activeSelf(); });
    EXPECT_TRUE(ball->glowOverlay->activeSelf());
    EXPECT_FLOAT_EQ(ball->ballRect->localEulerAngles().z, 0);  // no scatter in this style
    world.advance(0.6);
    EXPECT_TRUE(glowAtLanding);
    EXPECT_FALSE(ball->glowOverlay->activeSelf());
}

TEST_F(KenoBallTest, ScatterStylesStartTurnedAndRotateBackAfterTheDelay) {
    openWithStyle(AnimationStyles::RAINBOW_SCATTER);
    KenoBall* ball = addBall();
    ball->reset();
    bool turned = false;
    // The random angle may be 0 for an unlucky value; a few balls make a turned one certain.
    for (int attempt = 0; attempt < 5 && !turned; ++attempt) {
        ball->init(3, false);
        ball->animateIn(0.2f);
        const float angle = ball->ballRect->localEulerAngles().z;
        // Angles are whole degrees from 0 to 360, both ends allowed.
        EXPECT_EQ(angle, std::floor(angle));
        EXPECT_GE(angle, 0);
        EXPECT_LE(angle, 360);
        turned = angle != 0;
        // The ball keeps its angle through the delay of 0.2 s, and the turn back to zero takes the
        // same half second as the fall.
        world.advance(0.2);
        EXPECT_FLOAT_EQ(ball->ballRect->localEulerAngles().z, angle);
        world.advance(0.5);
        EXPECT_FLOAT_EQ(ball->ballRect->localEulerAngles().z, 0);
    }
    EXPECT_TRUE(turned);
}

TEST_F(KenoBallTest, PlainStylesNeitherGlowNorTurn) {
    openWithStyle(AnimationStyles::ELASTIC);
    KenoBall* ball = addBall();
    ball->reset();
    ball->init(3, false);
    ball->animateIn(0);
    EXPECT_FALSE(ball->glowOverlay->activeSelf());
    EXPECT_FLOAT_EQ(ball->ballRect->localEulerAngles().z, 0);
}

TEST_F(KenoBallTest, AResetOrDestroyedBallNeverCallsBack) {
    openWithStyle(AnimationStyles::SMOOTH);
    KenoBall* resetBall = addBall();
    KenoBall* doomedBall = addBall();
    int landed = 0;
    for (KenoBall* ball : {resetBall, doomedBall}) {
        ball->reset();
        ball->init(1, false);
        ball->animateIn(0.1f, [&] { ++landed; });
    }
    // The delay of 0.1 s is over and the landing is due at 0.6 s, so both balls are stopped in
    // mid-fall.
    world.advance(0.3);
    resetBall->reset();
    doomedBall->destroy();
    world.advance(1);
    EXPECT_EQ(landed, 0);
    EXPECT_FLOAT_EQ(resetBall->canvasGroup->alpha(), 0);
    EXPECT_EQ(resetBall->localScale(), engine::Vec3::one());
    EXPECT_EQ(resetBall->localPosition(), (engine::Vec3{0, 0, 0}));
}

// The table's own layout: a whole round, each landing lighting its cell.
class KenoBallRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the picks and the draw the same on every run.
        engine::Random::seed(99);
        engine::Audio::setInstance(&audio);
        game = world.instantiate<engine::Object>("Root")->attach(KenoGame::createPrefab());
        world.advanceFrames(1);
        velmora::data::UserInfo::instance()->setCoins(100000);
    }
    void TearDown() override {
        // The audio object is a member of this fixture, so the global pointer to it is cleared
        // before the fixture goes. The singletons are reset so that coins and goals do not carry
        // over into the next test.
        engine::Audio::setInstance(nullptr);
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }

    engine::World world;
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance prefsScope{&prefs};
    engine::NullAudio audio;
    KenoGame* game = nullptr;
};

TEST_F(KenoBallRoundTest, EachLandingLightsItsCellAndTheLastEndsTheDraw) {
    LocationContext location("Test Room", Location::SEA_OF_TREASURES, 1, 10);
    location.setDefaultAnimStyle(AnimationStyles::BOUNCE_IN);
    game->init(location);
    KenoBoard* board = game->kenoBoard();
    world.advance(0.2);
    board->autoPick();
    std::vector<int> landed;
    board->NumberWonEvent.add([&](int n, bool) { landed.push_back(n); });
    int matched = 0;
    board->MatchedNumberEvent.add([&] { ++matched; });

    game->play();
    ASSERT_EQ(game->state(), KenoGameState::PLAYING);
    EXPECT_FALSE(board->item(board->selectedNumbers().front())->interactable());
    // The twentieth ball lands at 19 * 0.2 + 0.5 = 4.3 s. One frame earlier 19 are down and the
    // round is still playing, and the next frame ends it.
    world.advance(19 * 0.2 + 0.5 - 1.0 / 60.0);
    EXPECT_EQ(landed.size(), 19u);
    EXPECT_EQ(game->state(), KenoGameState::PLAYING);
    world.advanceFrames(1);
    // Compares order as well as content: the balls land in the order in which the numbers were
    // drawn.
    EXPECT_EQ(landed, game->chosenNumbers());
    EXPECT_NE(game->state(), KenoGameState::PLAYING);

    int calledCells = 0;
    for (KenoBoardItem* cell : board->items()) calledCells += cell->isCalled() ? 1 : 0;
    EXPECT_EQ(calledCells, 20);
    EXPECT_EQ(matched, static_cast<int>(game->winningNumbers().size()));
    for (int n : game->winningNumbers()) EXPECT_TRUE(board->item(n)->isWinner()) << n;
    for (KenoBall* ball : game->balls()) EXPECT_FLOAT_EQ(ball->canvasGroup->alpha(), 1);
}
