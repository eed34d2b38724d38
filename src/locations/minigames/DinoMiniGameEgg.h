#pragma once

#include "engine/widgets/Button.h"

class DinoMiniGame;

// One egg of the dino game: a baby dinosaur hatches from a winner.
class DinoMiniGameEgg : public engine::Button {
public:
    explicit DinoMiniGameEgg(std::string name = "Egg");

    DinoMiniGame* _dinoGame = nullptr;
    engine::Object* unbrokenEgg = nullptr;
    engine::Object* brokenEgg = nullptr;
    engine::Object* dino = nullptr;

    bool selected() const { return _selected; }
    void onClick();

private:
    bool _selected = false;
};
