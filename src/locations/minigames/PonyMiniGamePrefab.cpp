/*
 * Builds the pony room: a lane of runners, a set of pick buttons and a hidden banner for the
 * result. The names from MiniGamesContext drive both loops, so one index ties together a runner,
 * its pony_<i>.svg picture and its button. The game keeps plain pointers to the objects it later
 * moves, shows or fills, and a button starts a race by handing its pony's name to race.
 */
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/MiniGameFrame.h"
#include "locations/minigames/MiniGamesContext.h"
#include "locations/minigames/PonyMiniGame.h"
#include "locations/minigames/PonyMiniGameItem.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

namespace {
// Runners run in a lane whose origin is the start line's left end, so START_X_POS is a few units in.
constexpr float kLaneX = -950;
// Counted from the lane's origin: -950 + 1700 puts the finish at x 750 in the pony container, and
// a runner covers 1700 - 25 = 1675 units.
constexpr float kFinishX = 1700;
}  // namespace

std::unique_ptr<MiniGame> PonyMiniGame::createPrefab() {
    auto game = std::make_unique<PonyMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Pick a pony: three races!");
    const std::vector<std::string>& names = MiniGamesContext::current().ponyNames;
    game->_ponies = names;

    auto* ponies = frame.board->addChild<engine::Object>("PonyContainer");
    game->ponyContainer = ponies;
    auto* lane = ponies->addChild<engine::Object>("Lane");
    lane->setLocalPosition(kLaneX, 0);
    // The picture stands 90 units past the point where the runners stop, at x 1790 against 1700.
    MiniGameFrame::addPicture(lane, "FinishLine", MiniGameFrame::art(room, "finish_line.svg"), {50, 520}, {kFinishX + 90, -200});
    // The marker must be a child of the same lane as the runners: animatePony uses its local x as
    // the target of their local x.
    auto* end = lane->addChild<engine::Object>("EndPos");
    end->setLocalPosition(kFinishX, 0);
    game->setEndPosRect(end);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* runner = lane->addChild<PonyMiniGameItem>("Pony_" + names[i]);
        runner->setSize(150, 95);
        // Rows lie 84 apart (y 10, -74, -158 and so on) while a runner is 95 high, so neighbours
        // overlap by 11 units.
        runner->setLocalPosition(START_X_POS, 10 - 84 * static_cast<float>(i));
        runner->_ponyGame = game.get();
        runner->_ponyName = names[i];
        auto* picture = runner->addChild<engine::Image>("Picture", MiniGameFrame::art(room, "pony_" + std::to_string(i) + ".svg"));
        picture->stretchToParent();
        picture->setPreserveAspect(true);
        picture->setRaycastTarget(false);
        game->ponyObjects.push_back(runner);
    }

    auto* select = frame.board->addChild<engine::Object>("PonySelectContainer");
    game->ponySelectContainer = select;
    for (std::size_t i = 0; i < names.size(); ++i) {
        PonyMiniGame* raw = game.get();
        const std::string name = names[i];
        engine::Button* button = prefab::addIconButton(select, "PonyButton_" + name, MiniGameFrame::art(room, "pony_button.svg"),
                                                       {320, 120}, MiniGameFrame::gridPosition(static_cast<int>(i), 6, 6, {345, 0}, {0, -520}));
        MiniGameFrame::addPicture(button, "Pony", MiniGameFrame::art(room, "pony_" + std::to_string(i) + ".svg"), {110, 80}, {-95, 0});
        prefab::addText(button, "Name", name, {200, 70}, {55, 0}, {.fontSize = 34, .bold = true, .wrap = false});
        // The name is captured as a copy because the loop's own ends with each pass. The raw game
        // pointer stays good after the return, since moving a unique_ptr does not move the object
        // it owns.
        button->ClickedEvent.add([raw, name] { raw->race(name); });
    }

    auto* place = frame.board->addChild<engine::Image>("PlaceContainer", MiniGameFrame::art(room, "place_banner.svg"));
    place->setSize(900, 220);
    place->setLocalPosition(0, 250);
    place->setRaycastTarget(false);
    game->placeText = prefab::addText(place, "PlaceText", "", {800, 150}, {0, 0}, {.fontSize = 90, .bold = true, .wrap = false});
    // Hidden at the start, as there is no place to show before a race; the text inside starts
    // empty as well.
    place->setActive(false);
    game->placeContainer = place;
    return game;
}
