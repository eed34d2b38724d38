#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>

namespace engine {
class Animator;
}

// Hrodijord: steal from the sleeping dragon's chests; the wrong one wakes it. Five thefts complete it.
class HrodiMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "norse";
    static constexpr const char* DRAGON_WAKE_UP_ANIM = "DragonWakeUp";

    HrodiMiniGame() : MiniGame("HrodiMiniGame") {}

    engine::Animator* dragonAnimator = nullptr;

    void openChest(bool winner);
    void wakeUpDragon();
    void startNextRound() override;

    static std::unique_ptr<MiniGame> createPrefab();
};
