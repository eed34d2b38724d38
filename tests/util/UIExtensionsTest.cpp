/*
 * Checks how a canvas group's alpha is faded over time, by advancing a world and reading alpha and
 * a completion count. The fixture sets one object as the root and puts the group under another,
 * the popup, so the tests can tell which of the two owns the fade.
 */
#include "util/UIExtensions.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

class UIExtensionsFade : public ::testing::Test {
protected:
    void SetUp() override {
        root = world.instantiate<engine::Object>("MainGame");
        Utils::setRootObject(root);
        popup = world.instantiate<engine::Object>("Popup");
        group = popup->addChild<engine::CanvasGroup>("Group");
    }
    void TearDown() override { Utils::setRootObject(nullptr); }

    engine::World world;
    engine::Object* root = nullptr;
    engine::Object* popup = nullptr;
    engine::CanvasGroup* group = nullptr;
};

TEST_F(UIExtensionsFade, FadesFromTheCurrentAlphaAfterTheDelay) {
    group->setAlpha(0.8f);
    int completions = 0;
    UIExtensions::fadeTo(
        group, 0.0f, 1.0f, [&] { ++completions; }, 0.5f);
    world.advance(0.5);
    EXPECT_FLOAT_EQ(group->alpha(), 0.8f);
    world.advance(0.5);
    // Half of the one-second fade has run since the delay ended: 0.8 * (1 - 0.5) = 0.4.
    EXPECT_NEAR(group->alpha(), 0.4f, 0.03f);
    EXPECT_EQ(completions, 0);
    world.advance(0.6);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(UIExtensionsFade, BelongsToTheRootNotToTheScreen) {
    int completions = 0;
    UIExtensions::fadeTo(group, 0.0f, 0.5f, [&] { ++completions; });
    // Cancelling the popup's tweens leaves the fade running, as the root owns it.
    engine::Tween::cancel(popup);
    world.advance(1);
    EXPECT_EQ(completions, 1);

    UIExtensions::fadeTo(group, 1.0f, 0.5f, [&] { ++completions; });
    engine::Tween::cancel(root);
    world.advance(1);
    EXPECT_EQ(completions, 1);
    // The cancelled fade towards 1 never moved the alpha.
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST_F(UIExtensionsFade, AGroupDestroyedMidwayEndsTheFadeQuietly) {
    int completions = 0;
    UIExtensions::fadeTo(group, 0.0f, 1.0f, [&] { ++completions; });
    world.advance(0.3);
    popup->destroy();
    world.advance(1.5);
    EXPECT_EQ(completions, 0);
    // Without a group there is no fade to hold, so the handle is invalid.
    EXPECT_FALSE(UIExtensions::fadeTo(nullptr, 1.0f, 1.0f, [&] { ++completions; }).valid());
}
