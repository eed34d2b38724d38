#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class ParticleEmitter;
}

// The burst that celebrates a new rank or an opened gift: sparks fly out while the centre piece
// springs in, holds, and snaps away; three seconds later the whole burst is off again.
class RankUpExplosion : public engine::Object {
public:
    static constexpr double kGrowSeconds = 1.0;
    static constexpr double kShrinkDelaySeconds = 1.5;
    static constexpr double kShrinkSeconds = 0.5;
    static constexpr double kOffAfterShrinkSeconds = 1.0;
    static constexpr int kSparks = 40;

    explicit RankUpExplosion(std::string name = "RankUpExplosion");

    engine::Object* _rankUpText = nullptr;
    engine::ParticleEmitter* _particleSystem = nullptr;

    // Restarts the burst when it is already running.
    void explode();

    // A burst `size` units across; `caption` ("RANK UP!") sits on the rays, none when empty.
    static std::unique_ptr<RankUpExplosion> createPrefab(float size, const std::string& caption);
};
