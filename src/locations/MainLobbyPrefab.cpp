/*
 * Builds the lobby's widget tree in code: a canvas with a background picture and, above it, a
 * sideways scroll area whose content is a horizontal row. The canvas, row and scroll view are
 * handed to the lobby through its fields. The row starts empty here; the lobby is given just the
 * asset path of the tile, which is why registering the lobby also makes sure that the tile prefab
 * is registered.
 */
#include "locations/MainLobby.h"

#include "engine/Assets.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/ScrollView.h"
#include "locations/LocationDisplayItem.h"

namespace {

// The top and bottom bars cover these bands of the screen; the tiles sit between them.
constexpr float kTopBarHeight = 170;
constexpr float kBottomBarHeight = 190;
constexpr float kTileSpacing = 48;
constexpr float kSidePadding = 96;

}  // namespace

std::unique_ptr<MainLobby> MainLobby::createPrefab() {
    auto lobby = std::make_unique<MainLobby>();
    lobby->setSize(engine::Canvas::kDefaultReferenceSize);
    lobby->locationDisplayItemTemplate = LocationDisplayItem::ASSET_PATH;

    auto* canvas = lobby->addChild<engine::Canvas>("MainCanvas");
    lobby->mainCanvas = canvas;

    auto* background = canvas->addChild<engine::Image>("Background", "art/lobby/background.svg");
    background->stretchToParent();
    background->setRaycastTarget(false);

    auto* scroll = canvas->addChild<engine::ScrollView>("LocationScrollRect");
    scroll->setAnchors({0, 0}, {1, 1});
    // With anchors stretched to the parent, the size is an offset from it: the height shrinks by
    // 170 + 190 = 360 units and the width stays full.
    scroll->setSize(0, -(kTopBarHeight + kBottomBarHeight));
    // The bars differ in height, so the area's centre moves up by (190 - 170) / 2 = 10 units to
    // sit exactly between them.
    scroll->setLocalPosition(0, (kBottomBarHeight - kTopBarHeight) / 2);
    scroll->setHorizontal(true);
    scroll->setVertical(false);
    scroll->setMovementType(engine::ScrollView::MovementType::ELASTIC);
    // Drags start on tiles, whose frames are the hit targets; the viewport itself catches the gaps.
    auto* viewport = scroll->addChild<engine::Image>("Viewport");
    viewport->stretchToParent();
    viewport->setColor(engine::Color::clear());

    auto* grid = scroll->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::HORIZONTAL, "LocationGrid");
    // Anchor and pivot both lie on the left edge, so the row grows rightwards as tiles are added.
    grid->setAnchors({0, 0.5f}, {0, 0.5f});
    grid->setPivot({0, 0.5f});
    grid->setSpacing(kTileSpacing);
    grid->setPadding({kSidePadding, kSidePadding, 0, 0});
    grid->setChildAlignment(engine::Alignment::MIDDLE_LEFT);
    grid->setSizeToContent(true);
    scroll->setContent(grid);
    lobby->locationGrid = grid;
    lobby->locationScrollRect = scroll;
    return lobby;
}

void MainLobby::registerPrefab() {
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
    // An existing tile registration is left as it is.
    if (!engine::Assets::instance().has(LocationDisplayItem::ASSET_PATH))
        LocationDisplayItem::registerPrefab();
}
