/*
 * Checks how a horizontal scroll view comes to rest on whole pages, each page being an evenly
 * spaced normalized position from 0 to 1. A drag passes through OnBeginDrag, OnDrag and OnEndDrag.
 * The release picks targetH and currentIndex at once and sets LerpH, and later world frames move
 * the view there. Paging by code uses the same index and target. Tests on points and indices need
 * no view, while those that check movement use the fixture and must advance its world.
 */
#include "ui/ScrollRectSnap.h"

#include "engine/World.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 1000-pixel viewport over five pages of 1000 pixels, centred on the canvas.
class SnapFixture : public ::testing::Test {
protected:
    // Content is 5000 wide in a 1000 viewport, which leaves 4000 pixels to scroll, so one page is
    // 1000 / 4000 = 0.25. The left pivot and anchor put page 0 at the left edge.
    void SetUp() override {
        view = world.instantiate<engine::ScrollView>("Pages");
        view->setSize(1000, 500);
        view->setVertical(false);
        auto* content = view->addChild<engine::Image>("Content");
        content->setSize(5000, 500);
        content->setPivot({0, 0.5f});
        content->setAnchors({0, 0.5f}, {0, 0.5f});
        view->setContent(content);
        snap = world.instantiate<ScrollRectSnap>();
        snap->scrollRect = view;
        snap->snapSpeed = 12;
        snap->inertiaCutoffMagnitude = 300;
        snap->IndexSelectedEvent.add([this](int index) { selected.push_back(index); });
        world.advanceFrames(1);
        // init() raises IndexSelectedEvent with 0, so tests that compare the selected list clear
        // it first.
        snap->init(5);
    }

    // A drag as the view reports it: the first drag event, then the release at `position`.
    void dragTo(float position, engine::Vec2 velocity) {
        // The first OnDrag comes before the view moves, because a flick is counted from the page
        // where the drag started. Velocity is set last, just before OnEndDrag reads it.
        engine::PointerEventData data;
        snap->OnBeginDrag(data);
        snap->OnDrag(data);
        view->setHorizontalNormalizedPosition(position);
        snap->OnDrag(data);
        view->setVelocity(velocity);
        snap->OnEndDrag(data);
    }

    engine::World world;
    engine::ScrollView* view = nullptr;
    ScrollRectSnap* snap = nullptr;
    std::vector<int> selected;
};

}  // namespace

// The step is 1 / (screens - 1), so 5 pages give 0.25. One page or none gives 0 rather than a
// division by zero or a negative step. raised starts at -1 so that a 0 proves the event fired,
// even with no pages.
TEST(ScrollRectSnapPoints, OnePointPerPage) {
    struct Case {
        int screens;
        std::vector<float> points;
        float step;
    } cases[] = {
        {1, {0}, 0},
        {2, {0, 1}, 1},
        {5, {0, 0.25f, 0.5f, 0.75f, 1}, 0.25f},
        {0, {}, 0},
    };
    for (const Case& c : cases) {
        ScrollRectSnap snap;
        int raised = -1;
        snap.IndexSelectedEvent.add([&](int i) { raised = i; });
        snap.init(c.screens);
        EXPECT_EQ(snap.points, c.points) << c.screens;
        EXPECT_FLOAT_EQ(snap.stepSize, c.step);
        EXPECT_EQ(raised, 0);
        EXPECT_TRUE(snap.initialized());
    }
}

// A repeated init() leaves both the page count and the current page alone. Forcing it rebuilds the
// points and returns to page 0.
TEST(ScrollRectSnapPoints, InitRunsOnceUnlessForced) {
    ScrollRectSnap snap;
    snap.init(5);
    snap.currentIndex = 3;
    snap.init(3);
    EXPECT_EQ(snap.screens, 5);
    EXPECT_EQ(snap.currentIndex, 3);
    snap.init(3, true);
    EXPECT_EQ(snap.screens, 3);
    EXPECT_EQ(snap.currentIndex, 0);
}

// 0.125 is equally far from 0 and 0.25, and the lower index wins. Values outside the range fall to
// the end pages, and an empty list gives 0.
TEST(ScrollRectSnapPoints, NearestPointTakesTheFirstOnTies) {
    const std::vector<float> points{0, 0.25f, 0.5f, 0.75f, 1};
    struct Case {
        float f;
        int expected;
    } cases[] = {{-3, 0}, {0.1f, 0}, {0.125f, 0}, {0.13f, 1}, {0.45f, 2}, {0.9f, 4}, {7, 4}};
    for (const Case& c : cases) EXPECT_EQ(ScrollRectSnap::FindNearest(c.f, points), c.expected) << c.f;
    EXPECT_EQ(ScrollRectSnap::FindNearest(0.3f, {}), 0);
    // The tolerance lies between 0.00005 and 0.0002 of the normalized range.
    EXPECT_TRUE(ScrollRectSnap::closeEnough(0.5f, 0.50005f));
    EXPECT_FALSE(ScrollRectSnap::closeEnough(0.5f, 0.5002f));
}

// 0.42 is 0.08 from page 2 and 0.17 from page 1. The page is announced on release, before the view
// gets there.
TEST_F(SnapFixture, ASlowDragSettlesOnTheNearestPage) {
    selected.clear();
    view->setHorizontalNormalizedPosition(0.5f);
    dragTo(0.42f, {0, 0});
    EXPECT_TRUE(snap->LerpH);
    EXPECT_FLOAT_EQ(snap->targetH, 0.5f);
    EXPECT_EQ(selected, std::vector<int>{2});
    world.advance(2);
    EXPECT_FALSE(snap->LerpH);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.5f);
    EXPECT_EQ(snap->currentIndex, 2);
    EXPECT_EQ(snap->closestIndex(), 2);
}

// A flick needs a speed above the cutoff of 300 and a clear sideways direction, and it moves one
// page from the start page, stopping at the ends. Otherwise the nearest page wins: 0.52 at speed
// 200 returns to page 2. A release at 0.7 is already nearest page 3, so the flick adds nothing.
TEST_F(SnapFixture, AFlickMovesOnePageFromWhereTheDragStarted) {
    struct Case {
        float start, release;
        engine::Vec2 velocity;
        int page;
    } cases[] = {
        {0.5f, 0.52f, {-2000, 0}, 3},  // content thrown left: next page
        {0.5f, 0.48f, {2000, 0}, 1},   // thrown right: previous page
        {0.5f, 0.5f, {0.5f, 400}, 2},  // fast but not sideways enough to choose a side
        {0.5f, 0.52f, {-200, 0}, 2},   // too slow to count as a flick
        {0.5f, 0.7f, {-2000, 0}, 3},   // already dragged a page on: no extra page
        {1.0f, 0.98f, {-2000, 0}, 4},  // no page after the last
        {0.0f, 0.02f, {2000, 0}, 0},
    };
    for (const Case& c : cases) {
        // No frames run between cases, so the snap begun by the previous release is cleared by
        // hand.
        snap->LerpH = false;
        view->setHorizontalNormalizedPosition(c.start);
        engine::PointerEventData data;
        snap->OnDrag(data);
        view->setHorizontalNormalizedPosition(c.release);
        view->setVelocity(c.velocity);
        // The target is asked for before OnEndDrag, which zeroes the sideways velocity the choice
        // depends on.
        const float predicted = snap->getTargetH();
        snap->OnEndDrag(data);
        EXPECT_FLOAT_EQ(snap->targetH, snap->points[static_cast<std::size_t>(c.page)])
            << c.start << " " << c.release;
        EXPECT_FLOAT_EQ(predicted, snap->targetH);
        EXPECT_EQ(snap->currentIndex, c.page);
        EXPECT_EQ(view->velocity().x, 0);  // the snap, not the fling, moves the view now
    }
}

// Only the sign of the step counts: 5 moves one page on, and 0 moves one back like a negative
// step. Wrapping joins page 4 to page 0. The event fires only if the page changes.
TEST_F(SnapFixture, PagingByCode) {
    struct Case {
        int from, by;
        bool wrap;
        int to;
    } cases[] = {
        {2, 1, false, 3}, {2, 5, false, 3}, {2, -1, false, 1}, {2, 0, false, 1},
        {4, 1, false, 4}, {4, 1, true, 0},  {0, -1, false, 0}, {0, -3, true, 4},
    };
    for (const Case& c : cases) {
        snap->scrollToIndex(c.from, true);
        selected.clear();
        snap->incrementIndex(c.by, c.wrap);
        EXPECT_EQ(snap->currentIndex, c.to) << c.from << " by " << c.by << " wrap " << c.wrap;
        EXPECT_EQ(selected.size(), c.from == c.to ? 0u : 1u);
    }
}

// An immediate jump moves the view without raising the event or starting a snap. Without that flag
// the event fires at once and the view follows over later frames.
TEST_F(SnapFixture, ScrollToIndex) {
    selected.clear();
    snap->scrollToIndex(3, true);
    EXPECT_TRUE(selected.empty());
    EXPECT_FALSE(snap->LerpH);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.75f);

    snap->scrollToIndex(1);
    EXPECT_EQ(selected, std::vector<int>{1});
    world.advance(2);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.25f);

    snap->scrollToIndex(9, true);  // past the end: the last page
    EXPECT_EQ(snap->currentIndex, 4);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 1.0f);

    // With no init() there are no pages, and the index stays 0.
    ScrollRectSnap empty;
    empty.scrollToIndex(2);
    EXPECT_EQ(empty.currentIndex, 0);
}

TEST_F(SnapFixture, DraggingStopsASnapAndTellsListeners) {
    int started = 0;
    snap->DragStartedEvent.add([&] { ++started; });
    snap->scrollToIndex(4);
    // Three frames leave the snap under way, so the drag has something to interrupt.
    world.advanceFrames(3);
    engine::PointerEventData data;
    snap->OnBeginDrag(data);
    snap->OnDrag(data);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(snap->LerpH);
    const float held = view->horizontalNormalizedPosition();
    // If the snap were still running, these frames would carry the view on towards page 4.
    world.advanceFrames(10);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), held);
}

TEST_F(SnapFixture, RealPointerDragThroughTheEventSystem) {
    engine::EventSystem events(world);
    // With a threshold of 10 pixels, the press alone is not yet a drag. The moves go in steps of
    // 10, one per frame, so the view follows as it would under a finger.
    world.input().setDragThreshold(10);
    int started = 0;
    snap->DragStartedEvent.add([&] { ++started; });
    selected.clear();
    // 600 pixels to the left from page 0 is 0.15 of the way: nearer page 1 (0.25) than page 0.
    const engine::Vec2 start{1104, 621};
    world.input().pointerDown(start);
    world.advanceFrames(1);
    for (int i = 1; i <= 60; ++i) {
        world.input().pointerMove({start.x - i * 10.0f, start.y});
        world.advanceFrames(1);
    }
    world.advanceFrames(10);  // hold still so the release is slow
    world.input().pointerUp({start.x - 600, start.y});
    world.advanceFrames(1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(selected, std::vector<int>{1});
    world.advance(2);
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.25f);
}
