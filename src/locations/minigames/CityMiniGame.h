#pragma once

#include "engine/Math.h"
#include "locations/minigames/MiniGame.h"

#include <functional>
#include <memory>

class CityMiniGameLamp;

// The Lost City: the octopus swims to the lamp the player taps and rubs it; five good genies
// complete the game.
class CityMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "lost_city";

    CityMiniGame() : MiniGame("CityMiniGame") {}

    engine::Object* octopus = nullptr;

    void pickLamp(CityMiniGameLamp* lamp, bool winner);
    void moveOctopus(engine::Vec3 position, std::function<void()> onComplete);
    void onLampSuccess();

    static std::unique_ptr<MiniGame> createPrefab();
};
