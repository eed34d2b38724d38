#pragma once

#include <cstdint>
#include <random>

namespace engine {
class World;
}

// Plays the open bonus game to its end the quick way a tool may: each step it presses one of the
// game's active, interactable buttons at random (seeded), the game deciding as always whether it
// takes the press, and runs the game on in coarse steps. Returns false when the game did not end
// within `limitSeconds` of game time.
class BonusPlayer {
public:
    explicit BonusPlayer(std::uint64_t seed) : _random(seed ^ 0x626f6e7573ull) {}
    // `onTick` runs after every world step (the manual clock follows it there).
    template <class OnTick>
    bool playOpenGame(engine::World& world, double step, double limitSeconds, OnTick onTick);

private:
    bool pressSomething();
    std::mt19937_64 _random;
};

#include "engine/World.h"
#include "locations/minigames/MiniGame.h"

template <class OnTick>
bool BonusPlayer::playOpenGame(engine::World& world, double step, double limitSeconds, OnTick onTick) {
    const double start = world.time().time;
    while (MiniGame* game = MiniGame::instance()) {
        pressSomething();
        // Only the game's own objects: the table around it just waits for its close (tweens and
        // timers still all run, so nothing the game started is held up).
        world.tickOnly(game, step);
        onTick(step);
        if (world.time().time - start > limitSeconds) return false;
    }
    return true;
}
