#pragma once

#include "engine/widgets/Button.h"

#include <string>

namespace engine {
class Image;
}
class CaravanMiniGame;

// One rock of the caravan game: gold or a scorpion under it.
class CaravanMiniGameRock : public engine::Button {
public:
    explicit CaravanMiniGameRock(std::string name = "Rock");

    CaravanMiniGame* _caravanGame = nullptr;
    engine::Image* rockImage = nullptr;
    std::string goldSprite;
    std::string scorpionSprite;

    bool selected() const { return _selected; }
    void setSelected(bool selected) { _selected = selected; }
    void onClick();
    void showWinner(bool winner);

private:
    bool _selected = false;
};
