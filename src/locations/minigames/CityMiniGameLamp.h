#pragma once

#include "engine/widgets/Button.h"

class CityMiniGame;

// One lamp of the lost city: a good genie grants treasure, a bad one ends the game.
class CityMiniGameLamp : public engine::Button {
public:
    explicit CityMiniGameLamp(std::string name = "Lamp");

    CityMiniGame* _cityGame = nullptr;
    engine::Object* goodGenie = nullptr;
    engine::Object* badGenie = nullptr;

    bool selected() const { return _selected; }
    void onClick();

private:
    bool _selected = false;
};
