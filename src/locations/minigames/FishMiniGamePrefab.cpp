/*
 * Builds the fish game's object tree and wires it for play. The shared frame supplies the
 * background, texts and board, and the current content supplies rounds, totals and odds. The fish
 * then go on a container under the board, each with its button, result marks and overlay text.
 * Each fish is linked to the game before its taps are bound, and everything starts out of sight.
 */
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/FishMiniGame.h"
#include "locations/minigames/MiniGameFishItem.h"
#include "locations/minigames/MiniGameFrame.h"
#include "locations/minigames/MiniGamesContext.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

std::unique_ptr<MiniGame> FishMiniGame::createPrefab() {
    auto game = std::make_unique<FishMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Catch the treasure fish!");
    const MiniGamesContext& content = MiniGamesContext::current();
    game->fishRounds = content.fishRounds;
    game->roundTotals = content.roundTotals;
    game->_fishOdds = content.fishOdds;
    // The sprite list is filled before the fish are made, because fish i takes sprite i both for
    // its button and for its init.
    for (int i = 0; i < MiniGamesContext::FISH_PICTURES; ++i)
        game->fishSprites.push_back(MiniGameFrame::art(room, "fish_" + std::to_string(i) + ".svg"));

    auto* school = frame.board->addChild<engine::Object>("FishContainer");
    // The container starts at y -1000, away from its place on the board, and the fish keep their
    // grid positions relative to it.
    school->setLocalPosition(0, HIDDEN_Y);
    game->fishContainer = school;
    const int n = MiniGamesContext::FISH_PICTURES;
    for (int i = 0; i < n; ++i) {
        auto* item = school->addChild<MiniGameFishItem>("Fish" + std::to_string(i));
        // Rows hold four fish, 430 apart and centred on x 0, so a full row sits at x -645, -215,
        // 215 and 645.
        const engine::Vec2 at = MiniGameFrame::gridPosition(i, n, 4, {430, 270}, {0, -90});
        item->setLocalPosition(at.x, at.y);
        item->setSize(330, 220);
        engine::Image* picture = nullptr;
        item->button = MiniGameFrame::addPictureButton(item, "Button", game->fishSprites[static_cast<std::size_t>(i)],
                                                       {330, 220}, {0, 0}, &picture);
        item->fishImage = picture;
        item->winningObject = MiniGameFrame::addPicture(item, "WinMark", MiniGameFrame::art(room, "win_mark.svg"), {330, 220}, {0, 0});
        item->losingObject = MiniGameFrame::addPicture(item, "LoseMark", MiniGameFrame::art(room, "lose_mark.svg"), {330, 220}, {0, 0});
        item->overlayText = prefab::addText(item, "OverlayText", "", {330, 90}, {0, -60},
                                            {.fontSize = 54, .bold = true, .wrap = false, .color = {1, 0.95f, 0.5f, 1}});
        // The text lies over the fish's button, so it must not catch the taps meant for it.
        item->overlayText->setRaycastTarget(false);
        // onClick ignores taps while fishGame is null, so the link is part of the wiring; bind
        // needs the button set above.
        item->fishGame = game.get();
        item->bind();
        item->init(game->fishSprites[static_cast<std::size_t>(i)]);
        item->setActive(false);
        game->fish.push_back(item);
    }
    return game;
}
