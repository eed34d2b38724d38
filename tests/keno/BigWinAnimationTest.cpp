/*
 * Plays the big-win overlay on a board fixture and checks its timeline: coins and count-up first,
 * a fade from the fourth second, completion at 4.5 s. Every run starts with init(), whose callback
 * raises a counter. The overlay reaches that callback by running out or being dismissed, while a
 * new round or entering the table switches it off without calling it.
 */
#include "KenoBoardFixture.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"
#include "keno/BigWinAnimation.h"

namespace {
// One frame of slack, used to stop just before or just after a time boundary.
constexpr double kFrame = 1.0 / 60.0;
}

class BigWinAnimationTest : public KenoBoardFixture {
protected:
    void SetUp() override {
        KenoBoardFixture::SetUp();
        overlay = game->attach(BigWinAnimation::createPrefab());
        world.advanceFrames(1);
    }

    BigWinAnimation* overlay = nullptr;
    // A count and not a flag, so that a second completion of the same run would be noticed.
    int completed = 0;
};

TEST_F(BigWinAnimationTest, StartsSwitchedOff) {
    EXPECT_FALSE(overlay->activeSelf());
}

TEST_F(BigWinAnimationTest, CelebratesForFourSecondsThenFadesAndCompletes) {
    // Forgets earlier sounds, so the clip list below holds only what the overlay started.
    audio.clear();
    overlay->init(600, false, false, [&] { ++completed; });
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(overlay->mainText->text(), "BIG WIN");
    EXPECT_FALSE(overlay->coinVortex->activeSelf());
    EXPECT_FALSE(overlay->dismissButton->activeSelf());
    EXPECT_EQ(audio.audibleClips(), (std::vector<std::string>{"BIG_WIN"}));

    world.advance(0.5);
    EXPECT_FLOAT_EQ(overlay->canvasGroup->alpha(), 1);
    world.advance(1.75);  // the count-up ends 2.25 s in
    EXPECT_EQ(overlay->winAmountText->text(), "+600");
    EXPECT_FLOAT_EQ(overlay->winAmountText->localScale().x, 1);

    // Stops one frame short of 4.5 s, the four seconds on screen plus the half-second fade. The
    // two frames that follow cross the end.
    world.advance(4.5 - 2.25 - kFrame);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_LT(overlay->canvasGroup->alpha(), 0.1f);  // fading since the fourth second
    world.advanceFrames(2);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(overlay->activeSelf());
    // Waits longer than another whole run to show that the callback is not called again.
    world.advance(5);
    EXPECT_EQ(completed, 1);
}

TEST_F(BigWinAnimationTest, MegaWinsSpinTheVortexAndCountWithSeparators) {
    overlay->init(1234567, true, false, [&] { ++completed; });
    EXPECT_EQ(overlay->mainText->text(), "MEGA BIG WIN");
    EXPECT_TRUE(overlay->coinVortex->activeSelf());
    EXPECT_TRUE(overlay->coinVortex->isPlaying());
    // The count runs from 0.25 s to 2.25 s, so its middle is at 1.25 s. Neither end value may be
    // showing there.
    world.advance(1.25);  // halfway through the count
    const std::string midway = overlay->winAmountText->text();
    EXPECT_NE(midway, "+0");
    EXPECT_NE(midway, "+1,234,567");
    world.advance(1.1);
    EXPECT_EQ(overlay->winAmountText->text(), "+1,234,567");
    // The first coin has landed and the vortex stopped emitting.
    EXPECT_FALSE(overlay->coinVortex->isPlaying());
    world.advance(2.5);
    EXPECT_EQ(completed, 1);
}

TEST_F(BigWinAnimationTest, CoinsDropIntoPlaceOneAfterAnother) {
    ASSERT_GE(overlay->coins.size(), 2u);
    // The resting places are read before init(), which lifts the coins 200 above them.
    const engine::Vec3 rest0 = overlay->coins[0]->localPosition();
    const engine::Vec3 rest1 = overlay->coins[1]->localPosition();
    // The test ends at 1.05 s, long before completion, so the missing callback is never reached.
    overlay->init(600, false, false, nullptr);
    EXPECT_FLOAT_EQ(overlay->coins[0]->localPosition().y, rest0.y + 200);
    // The first coin waits 0.25 s and falls for 0.75 s, landing at 1.0 s; the second lands at 1.05
    // s.
    world.advance(0.25 + 0.75);
    EXPECT_FLOAT_EQ(overlay->coins[0]->localPosition().y, rest0.y);
    EXPECT_NE(overlay->coins[1]->localPosition().y, rest1.y);  // 0.05 s behind
    world.advance(0.05);
    EXPECT_FLOAT_EQ(overlay->coins[1]->localPosition().y, rest1.y);
}

TEST_F(BigWinAnimationTest, SwitchesOffWithoutCompletingWhenTheNextRoundStarts) {
    overlay->init(900, true, false, [&] { ++completed; });
    world.advance(1);
    game->KenoGameStateChangedEvent.raise(KenoGameState::PLAYING);
    EXPECT_FALSE(overlay->activeSelf());
    // Waits beyond the normal 4.5 s end, so a timer left running after the switch-off would show
    // up as a completion.
    world.advance(6);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(overlay->activeSelf());

    // Other states leave a running overlay alone.
    overlay->init(900, false, false, [&] { ++completed; });
    // The overlay was started again after being cut off, so this also shows that an interrupted
    // run does not spoil the next one.
    game->KenoGameStateChangedEvent.raise(KenoGameState::CHECK_DAILY_GOALS);
    EXPECT_TRUE(overlay->activeSelf());
    world.advance(4.6);
    EXPECT_EQ(completed, 1);
}

TEST_F(BigWinAnimationTest, SwitchesOffWithoutCompletingWhenTheTableIsEntered) {
    auto* root = world.instantiate<velmora::system::MainGame>();
    world.advanceFrames(1);
    overlay->init(900, false, false, [&] { ++completed; });
    world.advance(1);
    // Only the event is raised, from lobby to table; no real change of state is needed for the
    // overlay to react.
    root->StateChangedEvent.raise(velmora::system::GameState::MAIN_LOBBY,
                                  velmora::system::GameState::IN_GAME);
    EXPECT_FALSE(overlay->activeSelf());
    world.advance(6);
    EXPECT_EQ(completed, 0);
}

TEST_F(BigWinAnimationTest, APersistentOverlayWaitsForItsDismissButton) {
    overlay->init(700, false, true, [&] { ++completed; });
    // Just past four seconds, where an ordinary overlay starts to fade, this one stays opaque and
    // brings up its button.
    world.advance(4 + kFrame);
    EXPECT_TRUE(overlay->dismissButton->activeSelf());
    EXPECT_FLOAT_EQ(overlay->canvasGroup->alpha(), 1);
    world.advance(10);
    EXPECT_EQ(completed, 0);
    overlay->dismissButton->click();
    // The click starts the same half-second fade, and completion follows at its end.
    world.advance(0.5 + kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(overlay->activeSelf());
}
