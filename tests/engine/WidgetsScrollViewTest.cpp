#include "WidgetsTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// A 400×400 viewport centred at (1000, 600) over a content pinned at its top-left corner.
class ScrollViewTest : public widgets_test::UiTest {
protected:
    ScrollView* view = nullptr;
    Object* content = nullptr;

    void build(Vec2 contentSize) {
        view = place(canvas->addChild<ScrollView>("view"), 1000, 600, 400, 400);
        view->addChild<Image>("viewport")->stretchToParent();
        content = view->addChild<Object>("content");
        content->setAnchors({0, 1}, {0, 1});
        content->setPivot({0, 1});
        content->setSize(contentSize);
        view->setContent(content);
    }

    Vec2 centre() const { return {1000, 600}; }
};

}  // namespace

TEST_F(ScrollViewTest, NormalizedPositionAndContentPositionRoundTrip) {
    build({1200, 2000});
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);

    const Vec2 cases[] = {{0, 0}, {1, 1}, {0.25f, 0.75f}, {0.5f, 0.1f}};
    for (Vec2 n : cases) {
        SCOPED_TRACE(testing::Message() << n.x << "," << n.y);
        view->setNormalizedPosition(n);
        // 800 px hidden across, 1600 px hidden down; y = 1 shows the top.
        EXPECT_NEAR(content->localPosition().x, -n.x * 800, 1e-2);
        EXPECT_NEAR(content->localPosition().y, (1 - n.y) * 1600, 1e-2);
        EXPECT_NEAR(view->horizontalNormalizedPosition(), n.x, 1e-5);
        EXPECT_NEAR(view->verticalNormalizedPosition(), n.y, 1e-5);
    }

    content->setLocalPosition(-200, 400);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.25f, 1e-5);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.75f, 1e-5);
}

TEST_F(ScrollViewTest, ContentUnderAScaledHolderStillMapsToTheViewport) {
    build({600, 400});
    // Swap in a content under a half-scale holder that fills the viewport.
    auto* viewport = view->addChild<Object>("holder");
    viewport->stretchToParent();
    viewport->setLocalScale(0.5f);
    auto* scaled = viewport->addChild<Object>("scaled");
    scaled->setAnchors({0, 1}, {0, 1});
    scaled->setPivot({0, 1});
    scaled->setSize(2400, 800);  // 1200×400 in the viewport
    view->setContent(scaled);
    ASSERT_NEAR(view->contentSize().x, 1200, 1e-3);

    view->setHorizontalNormalizedPosition(1);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 1, 1e-5);
    // Holder space is twice viewport space; the holder's top-left sits 100 px inside the viewport's.
    EXPECT_NEAR(scaled->localPosition().x, -200 - 1600, 1e-2);
}

TEST_F(ScrollViewTest, ValueChangedReportsEveryMoveOnce) {
    build({1200, 2000});
    std::vector<Vec2> seen;
    view->ValueChangedEvent.add([&](Vec2 n) { seen.push_back(n); });
    view->setNormalizedPosition({0.5f, 0.5f});
    view->setNormalizedPosition({0.5f, 0.5f});
    frame();
    ASSERT_EQ(seen.size(), 2u);  // one per axis set
    EXPECT_NEAR(seen.back().x, 0.5f, 1e-5);
    EXPECT_NEAR(seen.back().y, 0.5f, 1e-5);

    // A move made by someone else (a tween on the content) is reported by the next frame.
    content->setLocalPosition(0, 0);
    frame();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen.back().y, 1, 1e-5);
}

TEST_F(ScrollViewTest, InertiaSlowsTheFlingByTheDecelerationRate) {
    build({400, 20000});
    view->setVerticalNormalizedPosition(0.5f);
    view->setVelocity({0, 1000});
    const float start = content->localPosition().y;
    std::vector<float> speeds;
    for (int i = 0; i < 60; ++i) {
        frame();
        speeds.push_back(view->velocity().y);
    }
    for (std::size_t i = 1; i < speeds.size(); ++i) EXPECT_LT(speeds[i], speeds[i - 1]);
    // The rate is what is kept per second of coasting.
    EXPECT_NEAR(view->velocity().y, 1000 * view->decelerationRate(), 1.0f);
    EXPECT_GT(content->localPosition().y, start + 300);

    world.advance(5);
    EXPECT_EQ(view->velocity().y, 0);
    const float rest = content->localPosition().y;
    frame(10);
    EXPECT_EQ(content->localPosition().y, rest);

    view->setInertia(false);
    view->setVelocity({0, 1000});
    frame();
    EXPECT_EQ(content->localPosition().y, rest);
}

TEST_F(ScrollViewTest, FlingKeepsTheReleaseSpeedAndATouchStopsIt) {
    build({400, 20000});
    view->setVerticalNormalizedPosition(0.5f);
    float releaseSpeed = 0;
    view->EndDragEvent.add([&](const PointerEventData&) { releaseSpeed = view->velocity().y; });
    // 20 px per frame upwards: 1200 px/s.
    drag(centre(), {centre().x, centre().y + 400}, 20);
    EXPECT_GT(releaseSpeed, 800);
    EXPECT_LT(releaseSpeed, 1300);
    frame(5);
    EXPECT_GT(view->velocity().y, 0);

    down(centre());
    EXPECT_EQ(view->velocity().y, 0);
    const float held = content->localPosition().y;
    frame(5);
    EXPECT_EQ(content->localPosition().y, held);
    up(centre());
}

TEST_F(ScrollViewTest, OverscrollStretchesElasticallyAndSpringsBack) {
    build({400, 2000});
    ASSERT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
    // Pull the top of the list down by 200 px.
    down(centre());
    for (int i = 1; i <= 10; ++i) move({centre().x, centre().y - 21.0f * i});
    const float stretched = content->localPosition().y;
    EXPECT_LT(stretched, 0);
    EXPECT_GT(stretched, -200 + 10);  // less than the finger moved
    up({centre().x, centre().y - 210});
    world.advance(1);
    EXPECT_NEAR(content->localPosition().y, 0, 0.01f);
    EXPECT_EQ(view->velocity().y, 0);
}

TEST_F(ScrollViewTest, ClampedMovementNeverLeavesTheBounds) {
    build({400, 2000});
    view->setMovementType(ScrollView::MovementType::CLAMPED);
    drag(centre(), {centre().x, centre().y - 200}, 10);
    EXPECT_NEAR(content->localPosition().y, 0, 0.01f);

    view->setVerticalNormalizedPosition(0.95f);
    view->setVelocity({0, -5000});  // content moving down: towards the top edge
    world.advance(1);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1, 1e-5);
    EXPECT_EQ(view->velocity().y, 0);
}

TEST_F(ScrollViewTest, DisabledAxisDoesNotMoveAndSmallContentStaysPut) {
    build({1200, 300});
    view->setHorizontal(false);
    drag(centre(), {centre().x - 200, centre().y + 200}, 10);
    world.advance(1);
    EXPECT_EQ(content->localPosition().x, 0);
    // Shorter than the viewport: nothing to scroll, so it settles back at the top.
    EXPECT_NEAR(content->localPosition().y, 0, 0.01f);
}

TEST_F(ScrollViewTest, OnlyTheFirstPointerDragsTheView) {
    build({400, 20000});
    view->setVerticalNormalizedPosition(0.5f);
    view->setInertia(false);
    const float start = content->localPosition().y;
    down(centre(), 1);
    move({centre().x, centre().y + 20}, 1);  // the drag begins here
    move({centre().x, centre().y + 100}, 1);
    down({centre().x, centre().y - 100}, 2);
    move({centre().x, centre().y + 150}, 2);
    up({centre().x, centre().y + 150}, 2);
    EXPECT_NEAR(content->localPosition().y, start + 80, 0.01f);
    EXPECT_TRUE(view->isDragging());
    up({centre().x, centre().y + 100}, 1);
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, WheelMovesTheContentWithinItsEdges) {
    build({1200, 400});
    view->setVertical(false);
    // Wheel down in a sideways list goes right: the content moves left, and stops at its far edge.
    view->scrollBy({0, 240});
    EXPECT_NEAR(content->localPosition().x, -240, 1e-2);
    view->scrollBy({0, 240 * 10});
    EXPECT_NEAR(content->localPosition().x, -800, 1e-2);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 1, 1e-5);
    view->scrollBy({0, -240 * 10});
    EXPECT_NEAR(content->localPosition().x, 0, 1e-2);

    // A vertical list takes the wheel as it comes; a short one does not move at all.
    build({400, 2000});
    view->setHorizontal(false);
    view->scrollBy({0, 300});
    EXPECT_NEAR(content->localPosition().y, 300, 1e-2);
    build({400, 300});
    view->setHorizontal(false);
    view->scrollBy({0, 300});
    EXPECT_NEAR(content->localPosition().y, 0, 1e-2);
}
