/*
 * Exercises a notice that pops in with a text, stays up for its show duration, and pops out by
 * itself or on a tap. The fixture attaches one notice to a holder, and each test moves world time
 * by hand to land before or after a transition.
 */
#include "hud/Notif.h"

#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

namespace {

class NotifTest : public ::testing::Test {
protected:
    NotifTest() {
        // The holder sits away from the origin, so a canvas position mistakenly written as a local
        // position would land elsewhere and fail the placement test.
        auto* holder = world.instantiate<engine::Object>("Holder");
        holder->setSize(1000, 600);
        holder->setLocalPosition(300, 200);
        notif = holder->attach(Notif::createPrefab("Notice", "first", {400, 120}));
        world.advanceFrames(1);
    }

    engine::World world;
    Notif* notif = nullptr;
};

TEST_F(NotifTest, StartsHiddenAndLetsTapsThrough) {
    EXPECT_FALSE(notif->showing());
    EXPECT_FLOAT_EQ(notif->canvasGroup()->alpha(), 0);
    EXPECT_FALSE(notif->canvasGroup()->blocksRaycasts());
    EXPECT_FLOAT_EQ(notif->localScale().x, 0);
}

TEST_F(NotifTest, ShowingATextPopsItInAndOutAfterTheShowDuration) {
    notif->showDuration = 1.5f;
    notif->show("Pick up to 10 numbers");  // a literal, not show(bool)
    EXPECT_EQ(notif->notifText->text(), "Pick up to 10 numbers");
    EXPECT_TRUE(notif->showing());
    world.advance(0.2);
    EXPECT_FLOAT_EQ(notif->localScale().x, 1);
    EXPECT_FLOAT_EQ(notif->canvasGroup()->alpha(), 1);

    world.advance(1.0);
    // This second show comes at 1.2 s and moves the end from 1.5 s to 2.7 s: still up at 2.2 s,
    // gone by 2.9 s.
    notif->show(true);  // showing again restarts the time on screen
    world.advance(1.0);
    EXPECT_TRUE(notif->showing());
    world.advance(0.7);
    EXPECT_FALSE(notif->showing());
    EXPECT_FLOAT_EQ(notif->canvasGroup()->alpha(), 0);
}

TEST_F(NotifTest, ATapHidesItOnlyWhenDismissable) {
    notif->show(true);
    world.advance(0.2);
    notif->dismissable = false;
    notif->click();
    EXPECT_TRUE(notif->showing());
    notif->dismissable = true;
    notif->click();
    // showing() drops with the tap itself, while the scale gets a further 0.2 s to reach zero.
    EXPECT_FALSE(notif->showing());
    world.advance(0.2);
    EXPECT_FLOAT_EQ(notif->localScale().x, 0);
}

TEST_F(NotifTest, ShowingAtAPositionMovesItThereInCanvasSpace) {
    notif->show("here", {700, 450, 0});
    const engine::Vec2 at = notif->worldPosition();
    EXPECT_NEAR(at.x, 700, 1e-3);
    EXPECT_NEAR(at.y, 450, 1e-3);
    EXPECT_EQ(notif->notifText->text(), "here");
}

}  // namespace
