/*
 * Checks which of four swipe events a drag raises, judged from its vector and how long it took in
 * world time. A drag counts only if it is fast enough, long enough and close enough to an axis.
 * Horizontal events are named opposite to the finger's movement, while vertical ones match it.
 */
#include "ui/SwipeDetector.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// All handlers append to one string, so a test sees both which events fired and how often; an
// empty string means none did.
struct SwipeFixture {
    SwipeFixture() {
        swipe = world.instantiate<SwipeDetector>();
        swipe->onSwipeUp.add([this] { raised += "up "; });
        swipe->onSwipeDown.add([this] { raised += "down "; });
        swipe->onSwipeLeft.add([this] { raised += "left "; });
        swipe->onSwipeRight.add([this] { raised += "right "; });
        world.advanceFrames(1);
    }
    // Drag from `from` by `by` pixels taking `seconds` of game time (at 100 frames a second).
    std::string swipeOver(engine::Vec2 from, engine::Vec2 by, double seconds) {
        raised.clear();
        swipe->OnBeginDrag(from);
        world.advance(seconds, 100);
        swipe->OnEndDrag(from + by);
        return raised;
    }
    engine::World world;
    SwipeDetector* swipe = nullptr;
    std::string raised;
};

}  // namespace

// 200 pixels in 0.1 s is 2000 px/s and passes. 15 pixels in 0.01 s is 1500 px/s but too short,
// while 25 is enough. A duration of zero must still count as fast. One detector serves all cases,
// so state left by a drag would show in the next.
TEST(SwipeDetectorTest, DirectionSpeedAndDistance) {
    struct Case {
        engine::Vec2 by;
        double seconds;
        const char* expected;
    } cases[] = {
        {{200, 0}, 0.1, "left "},  // a rightward finger is bound as "left"
        {{200, 0}, 0.5, ""},       // 400 px/s is too slow
        {{-200, 0}, 0.1, "right "}, {{0, 200}, 0.1, "up "},
        {{0, -200}, 0.1, "down "},  {{200, 100}, 0.1, "left "},  // 26.6 degrees off the axis
        {{200, 200}, 0.1, ""},                                   // a diagonal is no swipe
        {{15, 0}, 0.01, ""},                                     // fast but too short
        {{25, 0}, 0.01, "left "},   {{30, 0}, 0.0, "left "},     // ended in the frame it began
    };
    SwipeFixture f;
    for (const Case& c : cases) {
        EXPECT_EQ(f.swipeOver({500, 500}, c.by, c.seconds), c.expected)
            << c.by.x << "," << c.by.y << " in " << c.seconds;
    }
}

TEST(SwipeDetectorTest, DisabledSwipesRaiseNothing) {
    SwipeFixture f;
    f.swipe->setSwipingEnabled(false);
    EXPECT_FALSE(f.swipe->swipingEnabled());
    EXPECT_EQ(f.swipeOver({0, 0}, {300, 0}, 0.1), "");
    // The same drag works again once enabled, so the ignored one leaves nothing behind.
    f.swipe->setSwipingEnabled(true);
    EXPECT_EQ(f.swipeOver({0, 0}, {300, 0}, 0.1), "left ");
}

TEST(SwipeDetectorTest, TakesDragsFromThePointer) {
    SwipeFixture f;
    engine::PointerEventData data;
    data.position = {100, 100};
    EXPECT_TRUE(f.swipe->handlesPointer(engine::PointerEventKind::BEGIN_DRAG));
    EXPECT_TRUE(f.swipe->handlesPointer(engine::PointerEventKind::END_DRAG));
    EXPECT_FALSE(f.swipe->handlesPointer(engine::PointerEventKind::CLICK));
    f.swipe->onBeginDrag(data);
    f.world.advance(0.05, 100);
    // 300 pixels up in 0.05 s is 6000 px/s, with both positions taken from the event data.
    data.position = {100, 400};
    f.swipe->onEndDrag(data);
    EXPECT_EQ(f.raised, "up ");
}
