#pragma once

#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
}

// A fly-to effect: `count` pictures (coins, powerups) burst from where the effect is placed, drift a
// moment, and are pulled one after another into the attractor (a HUD counter), shrinking and fading
// as they arrive. The whole effect lives four seconds.
class ParticleAttractor : public engine::Object {
public:
    static constexpr float kLifeSeconds = 4.0f;

    struct Particle {
        engine::Vec2 position{};
        engine::Vec2 velocity{};
        bool spawned = false;
        bool arrived = false;
    };

    explicit ParticleAttractor(std::string name = "ParticleAttractor");

    engine::Object* attractor() const { return _attractor; }
    void setAttractor(engine::Object* target) { _attractor = target; }

    // Starts a new flight of `count` particles (at least 1) from where the effect stands now; a
    // flight still under way is replaced.
    void init(int count);
    void playParticles();
    bool playing() const { return _playing; }
    const std::vector<Particle>& particles() const { return m_Particles; }
    // Particles that have reached the attractor so far.
    int arrivedCount() const;

    void update() override;
    // One step of the simulation (what update() does with the frame time).
    void simulate(float dt);

    // --- design data (tuning) ---------------------------------------------------------------
    std::string sprite = "art/particles/coin.svg";
    float particleSize = 70;
    float burstSpeedMin = 260;
    float burstSpeedMax = 620;
    engine::EaseType scaleCurve = engine::EaseType::LINEAR;
    engine::EaseType fadeCurve = engine::EaseType::EASE_OUT_QUAD;
    bool gravitational = false;
    bool scaleWithDistance = true;
    bool fadeWithDistance = true;
    float minimumScale = 0.75f;
    float scaleModifier = 1.0f;
    float minimumFade = 0.9f;
    // Seconds between two particles of the burst.
    float spawnInterval = 0.02f;
    // How quickly drifting particles lose their burst speed (seconds to come to rest, roughly).
    float spawnDampening = 0.35f;
    // How stiffly a pulled particle turns towards the attractor.
    float attractDampening = 0.6f;
    // Reference distance of the pull, in canvas units.
    float distance = 600;
    // Flight speed towards the attractor, canvas units per second.
    float strength = 2400;
    // Seconds before the first particle is pulled.
    float aggregateDelay = 0.45f;
    // Particles released towards the attractor per second after the delay.
    float aggregateFrequency = 30;
    // A particle this close to the attractor has arrived.
    float arrivalRadius = 28;

private:
    engine::Vec2 targetOffset() const;
    void spawn(Particle& p);
    void place(std::size_t i);
    void stopAll();

    engine::Object* _attractor = nullptr;
    // The pictures, one per particle, created on first use and reused.
    engine::Object* m_System = nullptr;
    std::vector<engine::Image*> _pictures;
    std::vector<Particle> m_Particles;
    int _count = 0;
    int _spawned = 0;
    float _spawnTimer = 0;
    float startDist = 0;
    engine::Vec2 curPos{};
    float dist = 0;
    float scale = 1;
    bool dirty = false;
    bool _playing = false;
    float particleAggregateTimer = 0;
};
