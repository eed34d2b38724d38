/*
 * Drives the static Loading overlay through show and hide calls, stepping the world's clock by
 * hand to reach chosen points of the fade. Results are read from the static accessors, the
 * overlay's canvas group and a count taken from the scene tree.
 */
#include "app/Loading.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"

#include <gtest/gtest.h>

namespace {

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override { Loading::resetInstance(); }
    // Runs while the world member is still alive, so the static state is reset before the scene it
    // refers to goes away.
    void TearDown() override { Loading::resetInstance(); }

    int overlays() const {
        int count = 0;
        for (const auto& child : world.sceneRoot()->children()) {
            // An overlay marked destroyed but still listed under the root is not counted.
            if (dynamic_cast<Loading*>(child.get()) != nullptr && !child->isDestroyed()) ++count;
        }
        return count;
    }

    engine::World world;
};

}  // namespace

TEST_F(LoadingTest, ShowingTwiceIsOneOverlayAndHidingWhenHiddenDoesNothing) {
    Loading::show(false);
    EXPECT_FALSE(Loading::showing());
    EXPECT_EQ(Loading::instance(), nullptr);
    EXPECT_EQ(Loading::showCount(), 0);

    Loading::show(true);
    Loading::show(true);
    EXPECT_TRUE(Loading::showing());
    // The second call finds the overlay already up, so the count stays at 1.
    EXPECT_EQ(Loading::showCount(), 1);
    EXPECT_EQ(overlays(), 1);
    ASSERT_NE(Loading::instance(), nullptr);
    ASSERT_NE(Loading::instance()->canvasGroup, nullptr);
    EXPECT_FLOAT_EQ(Loading::instance()->canvasGroup->alpha(), 1.0f);
    EXPECT_TRUE(Loading::instance()->canvasGroup->blocksRaycasts());
}

TEST_F(LoadingTest, HidingFadesOutAndThenDestroysTheOverlay) {
    Loading::show(true);
    world.advanceFrames(1);
    Loading* overlay = Loading::instance();
    ASSERT_NE(overlay, nullptr);

    Loading::show(false);
    EXPECT_FALSE(Loading::showing());
    // Taps go through at once; the picture fades.
    EXPECT_FALSE(overlay->canvasGroup->blocksRaycasts());
    world.advance(Loading::FADE_SECONDS / 2);
    EXPECT_EQ(Loading::instance(), overlay);
    EXPECT_LT(overlay->canvasGroup->alpha(), 1.0f);
    EXPECT_GT(overlay->canvasGroup->alpha(), 0.0f);
    // With the earlier half, 1.5 fade lengths have now passed, enough to go beyond the end.
    world.advance(Loading::FADE_SECONDS);
    EXPECT_EQ(Loading::instance(), nullptr);
    EXPECT_EQ(overlays(), 0);
}

TEST_F(LoadingTest, ShowingDuringTheFadeKeepsTheSameOverlayUp) {
    Loading::show(true);
    world.advanceFrames(1);
    Loading* overlay = Loading::instance();
    Loading::show(false);
    world.advance(Loading::FADE_SECONDS / 2);
    Loading::show(true);
    // Two full fade lengths would expose a fade left running, since it would have destroyed the
    // overlay by now.
    world.advance(Loading::FADE_SECONDS * 2);
    EXPECT_EQ(Loading::instance(), overlay);
    EXPECT_FLOAT_EQ(overlay->canvasGroup->alpha(), 1.0f);
    EXPECT_TRUE(overlay->canvasGroup->blocksRaycasts());
    // The hide in between makes the second show count again, though the overlay is reused.
    EXPECT_EQ(Loading::showCount(), 2);
}
