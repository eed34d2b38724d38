#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine
namespace velmora::system {
class MainGame;
}

// keno --scene bonus: opens the named room's table, then its bonus game over it, and taps the game's
// objects in layout order (through the pointer, as a finger would) until `taps` of them have been
// resolved, so a screenshot shows the game at a known point.
class BonusScene {
public:
    BonusScene(engine::World& world, std::string location, int taps);

    // Call after every frame once the lobby is usable. False with `error` set when the scene cannot
    // be built (no such room, or a room without a bonus game).
    bool drive(velmora::system::MainGame* game, std::string& error);

private:
    engine::World& _world;
    std::string _location;
    int _taps = 0;
    bool _tableOpened = false;
    double _tableAt = -1;
    bool _gameOpened = false;
    int _resolved = 0;
    bool _pointerHeld = false;
    engine::Vec2 _pointerAt{};
    double _lastTapAt = -1;
    bool _awaiting = false;
    int _resolvedAtTap = 0;
    int _stateAtTap = 0;
    engine::ScopedConnection _stepConnection;
    std::vector<engine::Ref<engine::Object>> _tapped;
};
