#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>

// Neanderthal: crack eggs for baby dinosaurs; an empty egg ends the game. Five hatchlings complete it.
class DinoMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "stone_age";

    DinoMiniGame() : MiniGame("DinoMiniGame") {}

    void openEgg(bool winner);
    void startNextRound() override;

    static std::unique_ptr<MiniGame> createPrefab();
};
