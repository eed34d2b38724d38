// Layouts of the five pick-an-object games.
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"
#include "locations/minigames/CaravanMiniGame.h"
#include "locations/minigames/CaravanMiniGameRock.h"
#include "locations/minigames/CityMiniGame.h"
#include "locations/minigames/CityMiniGameLamp.h"
#include "locations/minigames/DinoMiniGame.h"
#include "locations/minigames/DinoMiniGameEgg.h"
#include "locations/minigames/HrodiMiniGame.h"
#include "locations/minigames/HrodiMiniGameChest.h"
#include "locations/minigames/MiniGameFrame.h"
#include "locations/minigames/MiniGamesContext.h"
#include "locations/minigames/SpaceMiniGame.h"
#include "locations/minigames/SpaceMiniGamePlanet.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Builds one tappable object: a button of type T with a picture filling it at the art's own
// proportions. The picture is a separate child, so callers can swap, hide or bounce it without
// changing the button's hit area. It is returned through `picture`, which may be null.
template <class T>
T* addObjectButton(engine::Object* parent, const std::string& name, const std::string& art, engine::Vec2 size,
                   engine::Vec2 position, engine::Image** picture) {
    auto* button = parent->addChild<T>(name);
    button->setSize(size);
    button->setLocalPosition(position.x, position.y);
    auto* image = button->template addChild<engine::Image>("Picture", art);
    image->stretchToParent();
    image->setPreserveAspect(true);
    if (picture != nullptr) *picture = image;
    return button;
}

// How much larger a picture gets at the top of its bounce.
constexpr float kSwapBounce = 0.15f;

// A one-shot state that swaps the target picture from `from` to `to` halfway while it bounces.
void addSwapState(engine::Animator* animator, const std::string& state, std::string to, float duration) {
    // `to` is captured by value because the state plays long after this call has returned. As t
    // goes from 0 to 1, the scale rises from 1 to 1.15 at the midpoint and comes back to 1.
    animator->addState(state, duration, false, [to](engine::Object& target, float t) {
        const float bounce = 1 + kSwapBounce * std::sin(t * 3.14159265f);
        target.setLocalScale({bounce, bounce, 1});
        // A threshold instead of an exact match, since a frame may never land on 0.5. A target
        // that isn't an image still bounces but keeps its look.
        if (t >= 0.5f) {
            if (auto* image = dynamic_cast<engine::Image*>(&target)) image->setSprite(to);
        }
    });
}

}  // namespace

// Lays out as many rocks as the current context asks for. Both outcome sprites go to each rock,
// because the result isn't known until the tap.
std::unique_ptr<MiniGame> CaravanMiniGame::createPrefab() {
    auto game = std::make_unique<CaravanMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Lift the rocks: find the gold!");
    const int n = MiniGamesContext::current().rocks;
    for (int i = 0; i < n; ++i) {
        engine::Image* picture = nullptr;
        // The grid is at most five columns wide: three rocks use three columns, eight rocks use
        // five.
        auto* rock = addObjectButton<CaravanMiniGameRock>(
            frame.board, "Rock" + std::to_string(i), MiniGameFrame::art(room, "rock.svg"), {300, 230},
            MiniGameFrame::gridPosition(i, n, std::min(n, 5), {360, 290}, {0, -80}), &picture);
        // A raw back pointer: handing the unique_ptr to the caller doesn't move the game object,
        // so the address stays good.
        rock->_caravanGame = game.get();
        rock->rockImage = picture;
        rock->goldSprite = MiniGameFrame::art(room, "gold.svg");
        rock->scorpionSprite = MiniGameFrame::art(room, "scorpion.svg");
        // The picture is created with the plain rock, so the two looks it may change to are
        // announced separately.
        game->addLaterLook(picture, rock->goldSprite);
        game->addLaterLook(picture, rock->scorpionSprite);
        // The order counts: the final reveal takes the first unselected rock in this list.
        game->rocks.push_back(rock);
    }
    return game;
}

// Each egg holds three pictures, and a tap switches them on and off instead of swapping a sprite
// as the rocks do.
std::unique_ptr<MiniGame> DinoMiniGame::createPrefab() {
    auto game = std::make_unique<DinoMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Crack the eggs: find babies!");
    const int n = MiniGamesContext::current().eggs;
    for (int i = 0; i < n; ++i) {
        engine::Image* picture = nullptr;
        auto* egg = addObjectButton<DinoMiniGameEgg>(frame.board, "Egg" + std::to_string(i),
                                                     MiniGameFrame::art(room, "egg.svg"), {230, 290},
                                                     MiniGameFrame::gridPosition(i, n, std::min(n, 6), {320, 340}, {0, -80}),
                                                     &picture);
        egg->_dinoGame = game.get();
        egg->unbrokenEgg = picture;
        // The broken egg hangs on the button, not on the whole egg's picture; otherwise hiding the
        // whole egg would hide it too.
        auto* broken = egg->addChild<engine::Image>("BrokenEgg", MiniGameFrame::art(room, "egg_broken.svg"));
        broken->stretchToParent();
        broken->setPreserveAspect(true);
        broken->setActive(false);
        egg->brokenEgg = broken;
        // Starts hidden, and onClick() turns it on for a winner.
        engine::Image* dino = MiniGameFrame::addPicture(egg, "Dino", MiniGameFrame::art(room, "baby_dino.svg"), {200, 200}, {0, 40});
        dino->setActive(false);
        egg->dino = dino;
    }
    return game;
}

// Here the changes of look are animator states: one wakes the dragon, and one on each chest opens
// it. The game and the chests keep the animators so that they can play these states by name.
std::unique_ptr<MiniGame> HrodiMiniGame::createPrefab() {
    auto game = std::make_unique<HrodiMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Rob the dragon's chests!");
    engine::Image* dragon =
        MiniGameFrame::addPicture(frame.board, "Dragon", MiniGameFrame::art(room, "dragon_sleeping.svg"), {700, 330}, {0, 220});
    auto* dragonAnimator = dragon->addChild<engine::Animator>("DragonAnimator");
    // At 0.6 s long, the state shows the awake dragon after 0.3 s.
    addSwapState(dragonAnimator, DRAGON_WAKE_UP_ANIM, MiniGameFrame::art(room, "dragon_awake.svg"), 0.6f);
    // The dragon and the chests bounce as they change; both pictures are made at the bounce's size.
    game->addLaterLook(dragon, MiniGameFrame::art(room, "dragon_sleeping.svg"), 1 + kSwapBounce);
    game->addLaterLook(dragon, MiniGameFrame::art(room, "dragon_awake.svg"), 1 + kSwapBounce);
    game->dragonAnimator = dragonAnimator;
    const int n = MiniGamesContext::current().chests;
    for (int i = 0; i < n; ++i) {
        engine::Image* picture = nullptr;
        auto* chest = addObjectButton<HrodiMiniGameChest>(frame.board, "Chest" + std::to_string(i),
                                                          MiniGameFrame::art(room, "chest_closed.svg"), {250, 200},
                                                          MiniGameFrame::gridPosition(i, n, std::min(n, 6), {310, 230}, {0, -270}),
                                                          &picture);
        chest->_hrodiGame = game.get();
        // Each chest has its own animator, so opening one leaves the others still.
        auto* animator = picture->addChild<engine::Animator>("ChestAnimator");
        addSwapState(animator, HrodiMiniGameChest::CHEST_OPEN_ANIM, MiniGameFrame::art(room, "chest_open.svg"), 0.5f);
        // The closed look is listed as well because it is the one on screen while the bounce
        // grows.
        game->addLaterLook(picture, MiniGameFrame::art(room, "chest_closed.svg"), 1 + kSwapBounce);
        game->addLaterLook(picture, MiniGameFrame::art(room, "chest_open.svg"), 1 + kSwapBounce);
        chest->animator = animator;
    }
    return game;
}

// Each lamp carries both genies from the start, since the tap decides which one appears. The
// octopus is placed on the same board as the lamps, so that a lamp's local position can serve as
// its target.
std::unique_ptr<MiniGame> CityMiniGame::createPrefab() {
    auto game = std::make_unique<CityMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Wake the good genies!");
    const int n = MiniGamesContext::current().lamps;
    for (int i = 0; i < n; ++i) {
        engine::Image* picture = nullptr;
        const engine::Vec2 at = MiniGameFrame::gridPosition(i, n, std::min(n, 4), {400, 400}, {0, -60});
        auto* lamp = addObjectButton<CityMiniGameLamp>(frame.board, "Lamp" + std::to_string(i),
                                                       MiniGameFrame::art(room, "lamp.svg"), {250, 160}, at, &picture);
        lamp->_cityGame = game.get();
        for (bool good : {true, false}) {
            engine::Image* genie = MiniGameFrame::addPicture(
                lamp, good ? "GoodGenie" : "BadGenie", MiniGameFrame::art(room, good ? "good_genie.svg" : "bad_genie.svg"),
                {220, 240}, {0, 180});
            // Invisible and inactive: the lamp's onClick() activates the chosen genie first and
            // then fades it in from zero.
            genie->setAlpha(0);
            genie->setActive(false);
            (good ? lamp->goodGenie : lamp->badGenie) = genie;
        }
    }
    // Waits at the lower left until the first lamp is picked.
    engine::Image* octopus =
        MiniGameFrame::addPicture(frame.board, "Octopus", MiniGameFrame::art(room, "octopus.svg"), {240, 240}, {-900, -420});
    game->octopus = octopus;
    return game;
}

// Arranges the planets in one column per round, between the ship on the left and the station on
// the right. The context lists a round number for each planet, and planets of one round may stand
// anywhere in that list.
std::unique_ptr<MiniGame> SpaceMiniGame::createPrefab() {
    auto game = std::make_unique<SpaceMiniGame>();
    const std::string room = ROOM_ART;
    MiniGameFrame frame = MiniGameFrame::build(*game, room, "Fly from planet to planet!");
    const std::vector<int>& rounds = MiniGamesContext::current().planetRounds;
    std::map<int, int> perRound;
    // Counted in a pass of its own, because a column can't be centred until its full size is
    // known.
    for (int r : rounds) perRound[r] += 1;
    std::map<int, int> placed;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const int r = rounds[i];
        // Gives the planet's row within its column; a round not met before starts at 0.
        const int row = placed[r]++;
        // Round 0 stands at -540, round 1 at -140 and round 2 at 260.
        const float x = -540 + 400 * static_cast<float>(r);
        // Centres the column on -80 with rows 270 apart: three planets stand at 190, -80 and -350,
        // two at 55 and -215.
        const float y = -80 + (static_cast<float>(perRound[r] - 1) / 2 - static_cast<float>(row)) * 270;
        engine::Image* picture = nullptr;
        auto* planet = addObjectButton<SpaceMiniGamePlanet>(frame.board, "Planet" + std::to_string(i),
                                                            MiniGameFrame::art(room, "planet_normal.svg"), {210, 210},
                                                            {x, y}, &picture);
        planet->_spaceGame = game.get();
        planet->planetImage = picture;
        planet->_round = r;
        planet->normalSprite = MiniGameFrame::art(room, "planet_normal.svg");
        planet->readySprite = MiniGameFrame::art(room, "planet_ready.svg");
        planet->rightSprite = MiniGameFrame::art(room, "planet_right.svg");
        planet->wrongSprite = MiniGameFrame::art(room, "planet_wrong.svg");
        // The normal look is left out because the picture is created with it and planets don't
        // bounce here.
        for (const std::string* look : {&planet->readySprite, &planet->rightSprite, &planet->wrongSprite})
            game->addLaterLook(picture, *look);
    }
    engine::Image* station =
        MiniGameFrame::addPicture(frame.board, "SpaceStation", MiniGameFrame::art(room, "station.svg"), {300, 300}, {960, -80});
    game->spaceStationTransform = station;
    engine::Image* ship = MiniGameFrame::addPicture(frame.board, "Spaceship", MiniGameFrame::art(room, "ship.svg"), {190, 130}, {-960, -80});
    // A child of the ship, so it travels along, 140 units left of the ship's centre.
    engine::Image* fire = MiniGameFrame::addPicture(ship, "Exhaust", MiniGameFrame::art(room, "exhaust.svg"), {120, 70}, {-140, 0});
    fire->setAlpha(0);
    game->spaceship = ship;
    game->spaceshipFire = fire;
    engine::Image* explosion =
        MiniGameFrame::addPicture(frame.board, "Explosion", MiniGameFrame::art(room, "explosion.svg"), {320, 320}, {0, 0});
    // Kept inactive at the board's centre; the game holds the pointer for when it is needed.
    explosion->setActive(false);
    game->explosion = explosion;
    return game;
}
