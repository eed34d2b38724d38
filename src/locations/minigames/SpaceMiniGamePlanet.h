#pragma once

#include "engine/widgets/Button.h"

#include <string>

namespace engine {
class Image;
}
class SpaceMiniGame;

// One planet of the space game. It belongs to one round and takes a tap only in that round.
class SpaceMiniGamePlanet : public engine::Button {
public:
    explicit SpaceMiniGamePlanet(std::string name = "Planet");
    ~SpaceMiniGamePlanet() override;

    SpaceMiniGame* _spaceGame = nullptr;
    engine::Image* planetImage = nullptr;
    std::string normalSprite;
    std::string readySprite;
    std::string rightSprite;
    std::string wrongSprite;
    int _round = 0;

    bool wasSelected() const { return _wasSelected; }
    void onClick();
    // Ready look when its round starts, the normal one otherwise; a selected planet keeps its result.
    void onRoundStarted(int round);

    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    bool _wasSelected = false;
    bool _subscribedToEvents = false;
    engine::ConnectionId _roundStarted = 0;
};
