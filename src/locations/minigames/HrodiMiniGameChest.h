#pragma once

#include "engine/widgets/Button.h"

namespace engine {
class Animator;
}
class HrodiMiniGame;

// One chest of the hrodijord game: treasure, or the dragon wakes.
class HrodiMiniGameChest : public engine::Button {
public:
    static constexpr const char* CHEST_OPEN_ANIM = "ChestOpen";

    explicit HrodiMiniGameChest(std::string name = "Chest");

    HrodiMiniGame* _hrodiGame = nullptr;
    engine::Animator* animator = nullptr;

    bool selected() const { return _selected; }
    void onClick();

private:
    bool _selected = false;
};
