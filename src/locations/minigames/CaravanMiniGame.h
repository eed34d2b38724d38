#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>
#include <vector>

class CaravanMiniGameRock;

// Caravan: lift rocks for gold; a scorpion ends the game. Four finds complete it.
class CaravanMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "caravan";

    CaravanMiniGame() : MiniGame("CaravanMiniGame") {}

    std::vector<CaravanMiniGameRock*> rocks;

    // A rock may be lifted now.
    void pickUpRock(bool winner);
    void startNextRound() override;

    static std::unique_ptr<MiniGame> createPrefab();
};
