/*
 * Builds the grove room: the tree on the left with a hidden growth message over it, the wheel on
 * the right with its pointer and spin button. It also fills the two lists that the game indexes by
 * tree stage and by roll, and ties the button to spinWheel.
 */
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/MiniGameFrame.h"
#include "locations/minigames/MiniGamesContext.h"
#include "locations/minigames/TreeMiniGame.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

std::unique_ptr<MiniGame> TreeMiniGame::createPrefab() {
    auto game = std::make_unique<TreeMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Spin to grow the tree!");
    // tree_1 to tree_8 land at indexes 0 to 7, which is why onSpinEnd looks up the stage minus
    // one. tree_0 is left out, as it is just the opening picture.
    for (int g = 1; g <= 8; ++g) game->treeSprites.push_back(MiniGameFrame::art(room, "tree_" + std::to_string(g) + ".svg"));
    // Entry roll - 1 is the angle for that roll, so all six rolls need an entry for the wheel to
    // turn.
    game->wheelRotations = MiniGamesContext::current().wheelRotations;

    game->treeImage = MiniGameFrame::addPicture(frame.board, "Tree", MiniGameFrame::art(room, "tree_0.svg"), {760, 820}, {-480, -90});
    for (const std::string& stage : game->treeSprites) game->addLaterLook(game->treeImage, stage);
    game->wheel = MiniGameFrame::addPicture(frame.board, "Wheel", MiniGameFrame::art(room, "wheel.svg"), {640, 640}, {480, -20});
    // A sibling of the wheel, not its child, so it stays still while the wheel turns.
    MiniGameFrame::addPicture(frame.board, "Pointer", MiniGameFrame::art(room, "pointer.svg"), {110, 130}, {480, 330});
    TreeMiniGame* raw = game.get();
    engine::Button* spin = prefab::addTitledButton(frame.board, "SpinButton", MiniGameFrame::art(room, "spin_button.svg"), "SPIN",
                                                   {380, 140}, {480, -460}, 64);
    spin->ClickedEvent.add([raw] { raw->spinWheel(); });
    engine::Label* message = prefab::addText(frame.board, "GrowthMessageText", "", {800, 110}, {-480, 330},
                                             {.fontSize = 72, .bold = true, .wrap = false, .color = {0.85f, 1, 0.6f, 1}});
    message->setRaycastTarget(false);
    message->setActive(false);
    game->growthMessageText = message;
    return game;
}
