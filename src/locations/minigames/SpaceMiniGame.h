#pragma once

#include "engine/Math.h"
#include "locations/minigames/MiniGame.h"

#include <functional>
#include <memory>

class SpaceMiniGamePlanet;

// Omega Centauri: fly the ship planet to planet, one per round; a bad one blows it up. Four landings
// reach the space station.
class SpaceMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "space";

    SpaceMiniGame() : MiniGame("SpaceMiniGame") {}

    engine::Object* spaceship = nullptr;
    engine::Object* spaceshipFire = nullptr;
    engine::Object* explosion = nullptr;
    engine::Object* spaceStationTransform = nullptr;

    void pickPlanet(SpaceMiniGamePlanet* planet, bool winner);
    void movePlanet(engine::Vec3 position, std::function<void()> onComplete);
    void onPlanetFail();
    void onPlanetSuccess();

    static std::unique_ptr<MiniGame> createPrefab();
};
