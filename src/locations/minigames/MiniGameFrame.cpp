/*
 * Builds the parts the bonus game layouts share and offers helpers for adding pictures and placing
 * items in a grid. build creates a canvas with one fading group, puts the background, board,
 * title, winnings line and game-over panel under it, and hands the game the pieces it drives
 * itself. The caller gets back the board to fill.
 */
#include "locations/minigames/MiniGameFrame.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/MiniGame.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

std::string MiniGameFrame::art(const std::string& room, const std::string& file) {
    return "art/minigames/" + room + "/" + file;
}

MiniGameFrame MiniGameFrame::build(MiniGame& game, const std::string& room, const std::string& title) {
    MiniGameFrame frame;
    game.setSize(engine::Canvas::kDefaultReferenceSize);
    auto* canvas = game.addChild<engine::Canvas>("Canvas");
    // The canvas sorts by its own order instead of taking its parent's.
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    canvas->stretchToParent();

    auto* group = canvas->addChild<engine::CanvasGroup>("Root");
    group->stretchToParent();
    // init() fades it in; taps wait for that.
    group->setAlpha(0);
    game.setCanvasGroup(group);

    // The background also swallows taps meant for the table underneath.
    auto* background = group->addChild<engine::Image>("Background", art(room, "background.svg"));
    background->stretchToParent();

    frame.board = group->addChild<engine::Object>("Board");
    frame.board->stretchToParent();

    frame.title = prefab::addText(group, "TitleText", title, {1400, 110}, {0, 545},
                                  {.fontSize = 84, .bold = true, .wrap = false});
    // Starts blank; the game's init fills it through bindUI.
    engine::Label* winnings = prefab::addText(group, "WinningsText", "", {1400, 80}, {0, 455},
                                              {.fontSize = 56, .bold = true, .wrap = false, .color = {1, 0.88f, 0.3f, 1}});
    game.setWinningsText(winnings);

    auto* over = group->addChild<engine::Image>("GameOverPanel", art(room, "game_over.svg"));
    over->setSize(1100, 520);
    // The panel is display only and takes no taps.
    over->setRaycastTarget(false);
    engine::Label* gameOver = prefab::addText(over, "GameOverText", "", {1000, 420}, {0, 0},
                                              {.fontSize = 100, .bold = true});
    // The game-over text carries a size tag, which is read as markup only with rich text on.
    gameOver->setRichText(true);
    // endGame fades the text from 0 to 1.
    gameOver->setAlpha(0);
    game.setGameOverText(gameOver);
    // The panel shows with its text (endGame activates the text; the panel follows it).
    over->setActive(false);
    game.setGameOverPanel(over);
    return frame;
}

engine::Button* MiniGameFrame::addPictureButton(engine::Object* parent, const std::string& name, const std::string& art,
                                                engine::Vec2 size, engine::Vec2 position, engine::Image** picture) {
    auto* button = parent->addChild<engine::Button>(name);
    button->setSize(size);
    button->setLocalPosition(position.x, position.y);
    auto* image = button->addChild<engine::Image>("Picture", art);
    // The picture is a child that fills the button, so resizing the button resizes the picture;
    // the aspect setting keeps the art from being distorted.
    image->stretchToParent();
    image->setPreserveAspect(true);
    // Lets the caller keep the image, for example to change its sprite later; callers with no use
    // for it pass null.
    if (picture != nullptr) *picture = image;
    return button;
}

engine::Image* MiniGameFrame::addPicture(engine::Object* parent, const std::string& name, const std::string& art,
                                         engine::Vec2 size, engine::Vec2 position) {
    auto* image = parent->addChild<engine::Image>(name, art);
    image->setSize(size);
    image->setLocalPosition(position.x, position.y);
    image->setPreserveAspect(true);
    // These pictures may lie over a button, as a fish's win and lose marks do, so they must let
    // taps through.
    image->setRaycastTarget(false);
    return image;
}

engine::Vec2 MiniGameFrame::gridPosition(int i, int n, int columns, engine::Vec2 cell, engine::Vec2 center) {
    // Rounds up, so a partly filled row counts: 6 items in 4 columns give (6 + 3) / 4 = 2 rows.
    // columns must not be 0.
    const int rows = (n + columns - 1) / columns;
    const int row = i / columns;
    // The last row may be shorter and is centred by its own length. With 6 items in 4 columns it
    // holds 6 - 4 = 2, placed half a cell to either side of the centre.
    const int inRow = row == rows - 1 ? n - row * columns : columns;
    const int column = i % columns;
    // Rows are centred as a block, and the first row gets the largest y: with two rows they lie
    // half a cell above and below the centre.
    return {center.x + (static_cast<float>(column) - (inRow - 1) / 2.0f) * cell.x,
            center.y + ((rows - 1) / 2.0f - static_cast<float>(row)) * cell.y};
}
