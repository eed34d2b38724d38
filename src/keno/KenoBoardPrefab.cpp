/*
 * Builds the board in code: a hint strip above a ten-column grid of 80 touchable cells. Each
 * cell's widgets are stored in the item's layout pointers, through which the item later draws
 * itself, and the finished cell is registered with the board. The whole is then made available
 * under the prefab path.
 */
#include "keno/KenoBoard.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "keno/KenoBoardItem.h"

namespace {

// Ten columns by eight rows, sized to sit in the middle of the 2208x1242 table between the ball columns.
constexpr int kColumns = 10;
constexpr engine::Vec2 kCellSize{108, 98};
constexpr float kCellSpacing = 8;
constexpr float kHintHeight = 80;

constexpr const char* kBallArt = "art/keno/board_ball.svg";
constexpr const char* kRedBallArt = "art/keno/board_ball_red.svg";
constexpr const char* kCellGlowArt = "art/keno/board_cell_glow.svg";

}  // namespace

std::unique_ptr<KenoBoardItem> KenoBoardItem::createPrefab(int number) {
    auto item = std::make_unique<KenoBoardItem>(number, "KenoBoardItem" + std::to_string(number));
    item->setSize(kCellSize);

    auto* button = item->addChild<engine::Button>("Button");
    button->stretchToParent();
    item->button = button;

    // The glow reaches a little past the cell so a won number stands out from its neighbours.
    auto* glow = button->addChild<engine::Image>("ContainerGlow", kCellGlowArt);
    glow->setSize(kCellSize.x + 24, kCellSize.y + 24);
    // The extra 24 units are 12 a side around a centred glow, while the gap between cells is 8, so
    // the glow overlaps its neighbours by 4 and must not catch their touches.
    glow->setRaycastTarget(false);
    glow->setActive(false);
    item->containerGlowImage = glow;

    auto* container = button->addChild<engine::Image>("Container");
    container->stretchToParent();
    item->containerImage = container;

    // The two balls differ in name, art and target pointer alone. Both start hidden, and redraw
    // shows the one that fits the draw.
    for (int red = 0; red < 2; ++red) {
        auto* ball = button->addChild<engine::Image>(red != 0 ? "RedKenoBall" : "KenoBall",
                                                     red != 0 ? kRedBallArt : kBallArt);
        ball->setSize(84, 84);
        ball->setPreserveAspect(true);
        ball->setRaycastTarget(false);
        ball->setActive(false);
        (red != 0 ? item->redKenoBall : item->kenoBall) = ball;
    }

    auto* label = button->addChild<engine::Label>("NumberText", std::to_string(number));
    label->stretchToParent();
    label->setFontSize(44);
    label->setBold(true);
    label->setWrap(false);
    item->numberText = label;
    return item;
}

std::unique_ptr<KenoBoard> KenoBoard::createPrefab() {
    auto board = std::make_unique<KenoBoard>();
    const int rows = kNumberCount / kColumns;
    // Spacing counts the gaps between cells, one fewer than the cells: 10 x 108 + 9 x 8 = 1152
    // wide and 8 x 98 + 7 x 8 = 840 high. The hint makes the board 920 high.
    const engine::Vec2 gridSize{kColumns * kCellSize.x + (kColumns - 1) * kCellSpacing,
                                rows * kCellSize.y + (rows - 1) * kCellSpacing};
    board->setSize(gridSize.x, gridSize.y + kHintHeight);

    auto* hint = board->addChild<engine::Label>("PickText", pickHint(0));
    hint->setAnchors({0, 1}, {1, 1});
    hint->setPivot({0.5f, 1});
    hint->setSize(0, kHintHeight);
    hint->setLocalPosition(0, 0);
    hint->setFontSize(40);
    hint->setColor({1, 0.86f, 0.35f, 1});
    board->pickText = hint;

    auto* grid = board->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::GRID, "Grid");
    grid->setAnchors({0.5f, 0}, {0.5f, 0});
    grid->setPivot({0.5f, 0});
    grid->setSize(gridSize);
    grid->setCellSize(kCellSize);
    grid->setSpacing(kCellSpacing);
    grid->setConstraint(engine::LayoutGroup::Constraint::FIXED_COLUMN_COUNT);
    grid->setConstraintCount(kColumns);
    board->itemGrid = grid;

    for (int number = 1; number <= kNumberCount; ++number) {
        // The grid takes ownership of the cell, and the board keeps a plain pointer to it. Numbers
        // run from 1 to 80 inclusive, matching what item() accepts.
        board->addItem(grid->attach(KenoBoardItem::createPrefab(number)));
    }
    return board;
}

void KenoBoard::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
