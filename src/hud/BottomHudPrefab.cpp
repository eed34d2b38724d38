/*
 * Builds the bottom bar as a tree: a canvas, a bar image on it, and a horizontal row that holds
 * the two goal buttons. The caller receives the root in a unique_ptr, while mainCanvas and
 * buttonRow are plain pointers into the same tree. Registration stores a factory, so every call of
 * it builds a new bar.
 */
#include "hud/BottomHud.h"

#include "engine/Assets.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "goals/TimedChallengeButton.h"
#include "goals/DailyGoalButton.h"

namespace {

constexpr float kButtonSpacing = 48;
constexpr float kSidePadding = 120;

}  // namespace

std::unique_ptr<BottomHud> BottomHud::createPrefab() {
    auto hud = std::make_unique<BottomHud>();
    hud->setSize(engine::Canvas::kDefaultReferenceSize);

    auto* canvas = hud->addChild<engine::Canvas>("MainCanvas");
    canvas->setSortingOrder(kSortingOrder);
    hud->mainCanvas = canvas;

    auto* bar = canvas->addChild<engine::Image>("Bar", "art/hud/bottom_bar.svg");
    // The anchors span the parent's bottom edge, so the size set below fixes only the height.
    bar->setAnchors({0, 0}, {1, 0});
    bar->setPivot({0.5f, 0});
    bar->setSize(0, kBarHeight);

    auto* row = bar->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::HORIZONTAL, "ButtonRow");
    row->stretchToParent();
    row->setPadding({kSidePadding, kSidePadding, 10, 10});
    row->setSpacing(kButtonSpacing);
    row->setChildAlignment(engine::Alignment::MIDDLE_CENTER);
    hud->buttonRow = row;
    row->attach(TimedChallengeButton::createPrefab());
    row->attach(DailyGoalButton::createPrefab());
    return hud;
}

void BottomHud::registerPrefab() {
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
