/*
 * Runs the red ball multiplier banner in a simulated world and checks its text and its timing.
 * showMultiplierBanner switches the banner on, calls back after three seconds and then lets it
 * fade and switch itself off. Time moves just when a test advances the world, so each moment can
 * be checked to the frame.
 */
#include "keno/RedBallMultiplierBanner.h"

#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

namespace {
constexpr double kFrame = 1.0 / 60.0;
}

class RedBallMultiplierBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        banner = world.instantiate<engine::Object>("Table")->attach(RedBallMultiplierBanner::createPrefab());
        world.advanceFrames(1);
    }

    engine::World world;
    RedBallMultiplierBanner* banner = nullptr;
    int completed = 0;
};

TEST_F(RedBallMultiplierBannerTest, StartsSwitchedOff) {
    EXPECT_FALSE(banner->activeSelf());
}

TEST_F(RedBallMultiplierBannerTest, MultiplierText) {
    for (int m : {2, 8}) {
        EXPECT_EQ(RedBallMultiplierBanner::multiplierLabel(m), std::to_string(m) + "<sup>x</sup> PAYOUT");
    }
    // The callback may be null here; no time is advanced, so just the text is checked.
    banner->showMultiplierBanner(8, nullptr);
    EXPECT_EQ(banner->multiplierText->text(), "8<sup>x</sup> PAYOUT");
    EXPECT_EQ(banner->multiplierText->plainText(), "8x PAYOUT");
}

TEST_F(RedBallMultiplierBannerTest, ShowsForThreeSecondsThenHides) {
    banner->showMultiplierBanner(2, [&] { ++completed; });
    EXPECT_TRUE(banner->activeSelf());
    world.advance(0.5);
    EXPECT_FLOAT_EQ(banner->canvasGroup->alpha(), 1);
    world.advance(0.5);
    EXPECT_FLOAT_EQ(banner->cloudBackground->localScale().x, 1);

    // Together with the second already run this stops one frame short of three seconds, so the
    // next frame must bring the callback.
    world.advance(2 - kFrame);
    EXPECT_EQ(completed, 0);
    world.advanceFrames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(banner->activeSelf());  // still hiding

    // Hiding takes two stages: the alpha reaches 0 within half a second, and the banner is off
    // after a full one.
    world.advance(0.5);
    EXPECT_FLOAT_EQ(banner->canvasGroup->alpha(), 0);
    world.advance(0.5);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_FLOAT_EQ(banner->cloudBackground->localScale().x, 0);
    world.advance(5);
    EXPECT_EQ(completed, 1);
}

TEST_F(RedBallMultiplierBannerTest, ADestroyedBannerNeverCallsBack) {
    banner->showMultiplierBanner(4, [&] { ++completed; });
    // Destroyed well before the callback is due, so the pending wait has to end with the banner.
    world.advance(1);
    banner->destroy();
    world.advance(5);
    EXPECT_EQ(completed, 0);
}
