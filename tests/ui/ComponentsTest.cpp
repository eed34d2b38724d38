/*
 * Runs small scene components in a bare world and checks what they do as simulated time passes.
 * Time moves only through the world's advance calls, and random delays come from a fixed seed, so
 * the results repeat. The components cover delayed animator starts, frame and physics relays,
 * rotation, parallax layers and the drag threshold. Their fields are generally set before time is
 * advanced, and for the delayed start and the drag threshold before the object joins the scene.
 */
#include "ui/BackgroundParallax.h"
#include "ui/DelayedStart.h"
#include "ui/DragHack.h"
#include "ui/ParallaxItem.h"
#include "ui/RotateZ.h"
#include "ui/UiTestSupport.h"
#include "ui/UpdateComponent.h"

#include "engine/Random.h"
#include "engine/World.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollView.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DelayedStartTest, EnablesTheAnimatorAfterARandomDelayWithinTheMaximum) {
    engine::World world;
    engine::Random::seed(5);
    for (int i = 0; i < 5; ++i) {
        auto holder = std::make_unique<DelayedStart>();
        auto* animator = holder->addChild<engine::Animator>();
        // The animator starts disabled, so finding it enabled later proves that the holder did it.
        animator->setEnabled(false);
        holder->animator = animator->refAs<engine::Animator>();
        holder->delayMaxSeconds = 2;
        world.sceneRoot()->attach(std::move(holder));
        // 2.1 seconds is just past the 2 second maximum, so whatever delay was drawn has run out.
        world.advance(2.1);
        EXPECT_TRUE(animator->enabled()) << i;
    }
}

// Eight holders draw their own delays of up to 4 seconds. Part way through, some animators must
// run and others must not, which fails if all holders shared one delay.
TEST(DelayedStartTest, DesynchronisesAndStopsWithItsObject) {
    engine::World world;
    engine::Random::seed(11);
    std::vector<engine::Animator*> animators;
    std::vector<DelayedStart*> holders;
    for (int i = 0; i < 8; ++i) {
        auto holder = std::make_unique<DelayedStart>();
        auto* animator = holder->addChild<engine::Animator>();
        animator->setEnabled(false);
        holder->animator = animator->refAs<engine::Animator>();
        holder->delayMaxSeconds = 4;
        animators.push_back(animator);
        holders.push_back(world.sceneRoot()->attach(std::move(holder)));
    }
    world.advance(1.5);
    int enabled = 0;
    for (auto* a : animators) enabled += a->enabled() ? 1 : 0;
    // Both bounds depend on the seed above: another seed could in principle put all the delays on
    // one side of 1.5 seconds.
    EXPECT_GT(enabled, 0);
    EXPECT_LT(enabled, 8);

    // Destroying a holder before its delay cancels the pending start.
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (!animators[i]->enabled()) {
            holders[i]->destroy();
        }
    }
    world.advance(5);  // must not touch the destroyed animators
}

// One simulated second gives 60 frames but 50 physics steps, so the two signals are counted apart.
// An inactive relay must pass on neither.
TEST(UpdateComponentTest, RelaysFramesAndStepsWhileActive) {
    engine::World world;
    auto* relay = world.instantiate<UpdateComponent>();
    int frames = 0, steps = 0;
    relay->onUpdate.add([&] { ++frames; });
    relay->onPhysicsStep.add([&] { ++steps; });
    world.advance(1);
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(steps, 50);
    relay->setActive(false);
    world.advance(1);
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(steps, 50);
}

// The speed is scaled by elapsed time, not by frame count: 2 degrees times 60 sixtieths is 120
// degrees in a second, at 30 frames per second as well as at 60.
TEST(RotateZTest, SpeedIsDegreesPerSixtiethOfASecond) {
    struct Case {
        double fps;
        float speed, expected;
    } cases[] = {{60, 2, 120}, {30, 2, 120}, {60, -1.5f, -90}};
    for (const Case& c : cases) {
        engine::World world;
        auto* spinner = world.instantiate<RotateZ>();
        spinner->speed = c.speed;
        world.advanceFrames(1, c.fps);
        // The angle is read after a first frame, so only the turn made during the following second
        // is measured.
        const float first = spinner->localEulerAngles().z;
        world.advance(1, c.fps);
        EXPECT_NEAR(spinner->localEulerAngles().z - first, c.expected, 0.01f) << c.fps;
    }
}

// Each layer moves linearly between its two limits as the scroll goes from 0 to 1. At 0.25 the
// near layer is at -300 + 0.25 * 300 = -225 and the far one at -100 + 0.25 * 200 = -50.
TEST(BackgroundParallaxTest, LayersFollowTheScrollWithinTheirRange) {
    engine::World world;
    auto* view = world.instantiate<engine::ScrollView>();
    view->setSize(1000, 500);
    auto* content = view->addChild<engine::Image>();
    content->setSize(3000, 500);
    content->setPivot({0, 0.5f});
    content->setAnchors({0, 0.5f}, {0, 0.5f});
    view->setContent(content);
    auto* near = world.instantiate<engine::Object>("near");
    near->setLocalPosition(0, 40);
    auto* far = world.instantiate<engine::Object>("far");
    auto* parallax = world.instantiate<BackgroundParallax>();
    parallax->scrollRect = view;
    parallax->items = {ParallaxItem(near, -300, 0), ParallaxItem(far, -100, 100)};
    world.advanceFrames(1);

    struct Case {
        float p, nearX, farX;
    } cases[] = {{0, -300, -100}, {0.5f, -150, 0}, {1, 0, 100}, {0.25f, -225, -50}};
    for (const Case& c : cases) {
        view->setHorizontalNormalizedPosition(c.p);  // the view's change event drives the layers
        EXPECT_NEAR(near->localPosition().x, c.nearX, 0.01f) << c.p;
        EXPECT_NEAR(far->localPosition().x, c.farX, 0.01f) << c.p;
        // Only x follows the scroll; the height set before must survive.
        EXPECT_FLOAT_EQ(near->localPosition().y, 40);
    }

    parallax->flipped = true;
    view->setHorizontalNormalizedPosition(0.25f);
    // The view already stands at 0.25 from the last case, so the layers are updated by a direct
    // call instead of relying on a change event.
    parallax->tryDoParallax();
    EXPECT_NEAR(near->localPosition().x, 0, 0.01f);  // +225 clamped to the top of the range
    EXPECT_NEAR(far->localPosition().x, 50, 0.01f);

    near->destroy();
    view->setHorizontalNormalizedPosition(0.75f);  // a layer that is gone is skipped
    // Flipped, the far layer's 50 at position 0.75 becomes -50.
    EXPECT_NEAR(far->localPosition().x, -50, 0.01f);
}

// The threshold is the reference drag scaled by the screen's dpi and rounded: 326 dpi gives 32.6,
// so 33. With runOnCreate off, the 7 set beforehand must stay.
TEST(DragHackTest, ThresholdScalesWithDpi) {
    struct Case {
        float dpi;
        bool runOnCreate;
        int expected;
    } cases[] = {
        {100, true, 10}, {400, true, 40}, {326, true, 33},
        {160, true, 16}, {0, true, 7},  // unknown dpi: the threshold is left as it was
        {400, false, 7},
    };
    for (const Case& c : cases) {
        ScopedScreen screen(2208, 1242, c.dpi);
        engine::World world;
        world.input().setDragThreshold(7);
        auto hack = std::make_unique<DragHack>();
        hack->runOnCreate = c.runOnCreate;
        // The component acts as it is attached, so the screen, the old threshold and runOnCreate
        // are all set before this.
        DragHack* h = world.sceneRoot()->attach(std::move(hack));
        EXPECT_EQ(world.input().dragThreshold(), c.expected) << c.dpi;
        EXPECT_EQ(h->eventSystem, &world.input());
    }
    DragHack custom;
    custom.referenceDPI = 200;
    custom.referencePixelDrag = 12;
    // 450 / 200 * 12 = 27.
    EXPECT_EQ(custom.dragThresholdFor(450), 27);
}
