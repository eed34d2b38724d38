/*
 * Checks that a change of screen shape is reported at a limited rate, and that resizers turn the
 * shape into object scales and widths. Each test fakes a screen size, builds a world with a
 * ResolutionManager and then adds a resizer to it. Resizer works on its first frame and again
 * after ResolutionChangedEvent, so the world has to advance between a change and its check. Items
 * go into itemsToResize before that first pass, or it would find nothing to scale.
 */
#include "ui/ResizeItem.h"
#include "ui/Resizer.h"
#include "ui/ResolutionManager.h"
#include "ui/StretchResizer.h"
#include "ui/UiTestSupport.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The handler stores world time, not a count, so the gaps between reports can be checked as well
// as their number.
TEST(ResolutionManagerTest, RaisesOnlyOnAChangeAndAtMostTwiceASecond) {
    ScopedScreen screen(2208, 1242);
    engine::World world;
    auto* manager = world.instantiate<ResolutionManager>();
    EXPECT_EQ(ResolutionManager::instance(), manager);
    std::vector<double> raisedAt;
    manager->ResolutionChangedEvent.add([&] { raisedAt.push_back(world.time().time); });

    world.advance(2);
    EXPECT_TRUE(raisedAt.empty());  // same shape: nothing to tell

    // The window is dragged through a new size every frame for a second.
    for (int frame = 0; frame < 60; ++frame) {
        // Width falls from 2208 to 1913 at a fixed height, so the ratio goes from about 1.78 to
        // 1.54. Frame 0 still has the old shape.
        screen.resize(2208 - frame * 5, 1242);
        world.advanceFrames(1);
    }
    ASSERT_GE(raisedAt.size(), 1u);
    // Three reports half a second apart need a full second, but 60 frames at 60 a second span only
    // 59 intervals, about 0.98 s.
    EXPECT_LE(raisedAt.size(), 2u);
    for (std::size_t i = 1; i < raisedAt.size(); ++i) EXPECT_GE(raisedAt[i] - raisedAt[i - 1], 0.5 - 1e-9);

    // Settled on a new shape: one more report at most, then silence.
    const std::size_t afterDrag = raisedAt.size();
    // The last dragged size may arrive less than half a second after a report. That leaves one
    // report pending, which these three seconds give time to come out.
    world.advance(3);
    EXPECT_LE(raisedAt.size(), afterDrag + 1);
    const std::size_t settled = raisedAt.size();
    world.advance(3);
    EXPECT_EQ(raisedAt.size(), settled);

    manager->destroy();
    world.advanceFrames(1);
    EXPECT_EQ(ResolutionManager::instance(), nullptr);
}

TEST(ResolutionManagerTest, AChangeIsSeenWithinHalfASecondOrSo) {
    ScopedScreen screen(2208, 1242);
    engine::World world;
    auto* manager = world.instantiate<ResolutionManager>();
    int raised = 0;
    manager->ResolutionChangedEvent.add([&] { ++raised; });
    world.advance(0.2);
    // The change lands 0.2 s into the run, away from the start, and must be reported once within
    // the next 0.6 s.
    screen.resize(2048, 1536);
    world.advance(0.6);
    EXPECT_EQ(raised, 1);
}

namespace {

// The manager is created before any resizer, so a resizer can subscribe to it. Since screen is
// declared before world, it is constructed first and destroyed last, and the faked size outlasts
// every object in the world.
struct ResizeFixture {
    explicit ResizeFixture(int width, int height) : screen(width, height) {
        manager = world.instantiate<ResolutionManager>();
    }
    engine::Object* item(float scale = 1, float width = 1000) {
        auto* o = world.instantiate<engine::Object>("item");
        o->setLocalScale(scale);
        o->setSize(width, 200);
        return o;
    }
    ScopedScreen screen;
    engine::World world;
    ResolutionManager* manager = nullptr;
};

}  // namespace

// On a narrow screen the scale is start * ratio / 1.77762 * percentage: 2048x1536 at 0.8 gives
// 1.3333 / 1.77762 * 0.8, about 0.60. 2208x1242 is 1.77778, just above the reference, so it stays
// at 1. 1750x1000 gives about 0.984, where applying its 0.5 would have given 0.492.
TEST(ResizerTest, ShrinksOnNarrowScreensByEachItemsPercentage) {
    struct Case {
        int w, h;
        float percentage, startScale, expected;
    } cases[] = {
        {2048, 1536, 1.0f, 1, 4.0f / 3.0f / 1.77762f},         // 4:3 tablet, about 75 %
        {2048, 1536, 0.8f, 1, 4.0f / 3.0f / 1.77762f * 0.8f},  // about 60 %
        {2048, 1536, 1.0f, 2, 2 * 4.0f / 3.0f / 1.77762f},
        {2208, 1242, 0.5f, 1, 1.0f},  // 16:9 and wider never grow
        {2436, 1125, 1.0f, 1, 1.0f},
        {1750, 1000, 0.5f, 1, 1.75f / 1.77762f},  // close to 16:9: the percentage is ignored
    };
    for (const Case& c : cases) {
        ResizeFixture f(c.w, c.h);
        auto* resizer = f.world.instantiate<Resizer>();
        ResizeItem item(f.item(), c.percentage);
        item.setStartScaleMult(c.startScale);
        resizer->itemsToResize.push_back(item);
        int finished = 0;
        resizer->ResizeFinishedEvent.add([&] { ++finished; });
        f.world.advanceFrames(1);
        const engine::Vec3 s = resizer->itemsToResize[0].itemTransform->localScale();
        EXPECT_NEAR(s.x, c.expected, 1e-4f) << c.w << "x" << c.h << " p=" << c.percentage;
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.x, s.z);
        EXPECT_EQ(finished, 1);
    }
}

// init() reads the start scale from the object, here 2, so the 4:3 result is about 1.5. Both the
// destroyed object and the item without an object are removed from the list.
TEST(ResizerTest, InitTakesTheObjectsScalesAndDropsMissingOnes) {
    ResizeFixture f(2048, 1536);
    auto* resizer = f.world.instantiate<Resizer>();
    engine::Object* kept = f.item(2.0f);
    engine::Object* gone = f.item();
    resizer->itemsToResize = {ResizeItem(kept), ResizeItem(gone), ResizeItem()};
    gone->destroy();
    resizer->init();
    ASSERT_EQ(resizer->itemsToResize.size(), 1u);
    EXPECT_FLOAT_EQ(resizer->itemsToResize[0].StartScaleMult(), 2.0f);
    EXPECT_NEAR(kept->localScale().x, 2.0f * 0.75f, 0.001f);
}

TEST(ResizerTest, FollowsResolutionChangesUntilDestroyed) {
    ResizeFixture f(2208, 1242);
    auto* resizer = f.world.instantiate<Resizer>();
    engine::Object* item = f.item();
    resizer->itemsToResize.push_back(ResizeItem(item));
    f.world.advanceFrames(1);
    EXPECT_FLOAT_EQ(item->localScale().x, 1.0f);

    f.screen.resize(2048, 1536);
    // One second is longer than the manager's half-second limit, so the report has time to reach
    // the resizer.
    f.world.advance(1);
    EXPECT_NEAR(item->localScale().x, 0.75f, 0.001f);

    resizer->destroy();
    f.world.advanceFrames(1);
    // A subscription left behind would keep a handler for a resizer that is gone.
    EXPECT_FALSE(f.manager->ResolutionChangedEvent.hasSubscribers());
}

// The width grows by the ratio over 16:9: 2436x1125 is 2.1653, so 1000 becomes 1218 at scale 1. A
// 4:3 screen keeps the width and scales to about 0.75 instead.
TEST(StretchResizerTest, WidensOnWideScreensAndShrinksOnNarrowOnes) {
    struct Case {
        int w, h;
        float width, scale;
    } cases[] = {
        {2436, 1125, 1000 * (2436.0f / 1125.0f) / (16.0f / 9.0f), 1.0f},
        {2208, 1242, 1000, 1.0f},
        {2048, 1536, 1000, 4.0f / 3.0f / 1.77762f},
    };
    for (const Case& c : cases) {
        ResizeFixture f(c.w, c.h);
        auto resizer = std::make_unique<StretchResizer>();
        engine::Object* item = f.item(1.0f, 1000);
        resizer->itemsToResize.push_back(ResizeItem(item));
        // Built detached, as a layout is, so its creation sees the items.
        StretchResizer* r = f.world.sceneRoot()->attach(std::move(resizer));
        EXPECT_FLOAT_EQ(r->itemsToResize[0].StartWidth(), 1000);
        EXPECT_NEAR(item->rectSize().x, c.width, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(item->localScale().x, c.scale, 1e-4f);
        EXPECT_FLOAT_EQ(item->rectSize().y, 200);

        // Resizing again does not compound.
        f.world.advanceFrames(2);
        // Each pass starts from StartWidth, so the width stays 1218. Multiplying the current width
        // again would give about 1484.
        r->resize();
        EXPECT_NEAR(item->rectSize().x, c.width, 0.01f);
        EXPECT_NEAR(item->localScale().x, c.scale, 1e-4f);
    }
}

TEST(StretchResizerTest, StretchedAnchorsGetTheRightActualWidth) {
    ResizeFixture f(2436, 1125);
    auto* panel = f.world.instantiate<engine::Object>("panel");
    panel->setSize(1000, 300);
    auto* bar = panel->addChild<engine::Object>("bar");
    bar->setAnchors({0, 0.5f}, {1, 0.5f});
    bar->setSize(-100, 50);  // 900 wide inside the panel
    auto resizer = std::make_unique<StretchResizer>();
    resizer->itemsToResize.push_back(ResizeItem(bar));
    f.world.sceneRoot()->attach(std::move(resizer));
    EXPECT_NEAR(bar->rectSize().x, 900 * (2436.0f / 1125.0f) / (16.0f / 9.0f), 0.01f);
}
