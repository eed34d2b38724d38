#include "engine/World.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/LayoutGroup.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// A 400×300 group whose top-left corner is at (300, 650) on the canvas.
class LayoutTest : public ::testing::Test {
protected:
    World world;
    Canvas* canvas = world.instantiate<Canvas>();
    LayoutGroup* group = nullptr;

    void build(LayoutGroup::Kind kind) {
        group = canvas->addChild<LayoutGroup>(kind);
        group->setAnchors({0, 0}, {0, 0});
        group->setPivot({0, 1});
        group->setLocalPosition(300, 650);
        group->setSize(400, 300);
    }
    Object* add(float w, float h) {
        auto* c = group->addChild<Object>();
        c->setSize(w, h);
        return c;
    }
    // A child's top-left corner relative to the group's, x right and y down.
    static Vec2 offset(const Object* c) {
        const Vec2 mn = c->rectMin();
        const Vec2 world = c->localToWorld().apply({mn.x, mn.y + c->rectSize().y});
        return {world.x - 300, 650 - world.y};
    }
    static void expectAt(const Object* c, Vec2 want) {
        const Vec2 got = offset(c);
        EXPECT_NEAR(got.x, want.x, 1e-3) << c->name();
        EXPECT_NEAR(got.y, want.y, 1e-3) << c->name();
    }
};

}  // namespace

TEST_F(LayoutTest, VerticalStacksActiveChildrenWithPaddingAndSpacing) {
    build(LayoutGroup::Kind::VERTICAL);
    group->setPadding({10, 10, 20, 10});
    group->setSpacing(5);
    auto* a = add(100, 50);
    auto* hidden = add(100, 50);
    auto* b = add(80, 40);
    hidden->setActive(false);

    world.tick(1.0 / 60);  // update() lays out
    expectAt(a, {10, 20});
    expectAt(b, {10, 75});

    // Children of other pivots land in the same place.
    b->setPivot({1, 0});
    group->setChildAlignment(Alignment::UPPER_RIGHT);
    group->layout();
    expectAt(a, {290, 20});
    expectAt(b, {310, 75});
}

TEST_F(LayoutTest, HorizontalCentresTheRow) {
    build(LayoutGroup::Kind::HORIZONTAL);
    group->setSpacing(10);
    group->setChildAlignment(Alignment::MIDDLE_CENTER);
    auto* a = add(100, 50);
    auto* b = add(60, 30);
    auto* c = add(40, 20);
    group->layout();
    // 220 px of row in 400: 90 px either side.
    expectAt(a, {90, 125});
    expectAt(b, {200, 135});
    expectAt(c, {270, 140});

    group->setReverseArrangement(true);
    group->setChildAlignment(Alignment::LOWER_LEFT);
    group->layout();
    expectAt(c, {0, 280});
    expectAt(a, {120, 250});
}

TEST_F(LayoutTest, GridFillsRowsAndSizesCells) {
    build(LayoutGroup::Kind::GRID);
    group->setCellSize({100, 100});
    group->setSpacing({10, 20});
    group->setConstraint(LayoutGroup::Constraint::FIXED_COLUMN_COUNT);
    group->setConstraintCount(3);
    std::vector<Object*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(add(7, 7));
    group->layout();
    expectAt(cells[0], {0, 0});
    expectAt(cells[2], {220, 0});
    expectAt(cells[4], {110, 120});
    EXPECT_EQ(cells[4]->rectSize(), (Vec2{100, 100}));
    EXPECT_EQ(group->preferredSize(), (Vec2{320, 220}));

    // Flexible: as many columns as fit (four of 110 px in 450, less the last gap).
    group->setConstraint(LayoutGroup::Constraint::FLEXIBLE);
    group->setSize(450, 300);
    group->layout();
    expectAt(cells[3], {330, 0});
    expectAt(cells[4], {0, 120});
}

TEST_F(LayoutTest, SizeToContentGrowsTheGroupForAScrollList) {
    build(LayoutGroup::Kind::VERTICAL);
    group->setPadding(10);
    group->setSpacing(5);
    group->setSizeToContent(true);
    for (int i = 0; i < 3; ++i) add(100, 50);
    group->layout();
    EXPECT_EQ(group->rectSize(), (Vec2{120, 180}));
    // Pivot at the top: the top edge stays put while the list grows downwards.
    add(100, 50);
    group->layout();
    EXPECT_EQ(group->rectSize().y, 235);
    expectAt(group->child(3), {10, 175});
}
