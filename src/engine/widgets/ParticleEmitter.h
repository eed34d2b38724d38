#pragma once

#include "engine/Object.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// A simple 2D particle system. Particles live in the emitter's own frame (they move with it) and are
// drawn by the renderer from particles().
class ParticleEmitter : public Object {
public:
    struct Particle {
        Vec2 position{};
        Vec2 velocity{};
        float age = 0;
        float lifetime = 1;
        // Current size; startSize is what it was emitted with.
        float size = 10;
        float startSize = 10;
        float rotation = 0;
        Color color = Color::white();
        // Age over lifetime, 0..1.
        float normalizedAge() const { return lifetime > 0 ? age / lifetime : 1; }
    };

    explicit ParticleEmitter(std::string name = "ParticleEmitter");

    // Particles per second while playing.
    float emissionRate() const { return _emissionRate; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond < 0 ? 0 : perSecond; }
    float lifetime() const { return _lifetime; }
    void setLifetime(float seconds) { _lifetime = seconds > 0 ? seconds : 0.001f; }
    // Each particle's lifetime is lifetime * (1 - random in [0, lifetimeVariance]).
    void setLifetimeVariance(float fraction);
    // Speed is uniform in [min, max] pixels per second.
    void setStartSpeed(float min, float max);
    void setStartSpeed(float speed) { setStartSpeed(speed, speed); }
    float startSpeedMin() const { return _speedMin; }
    float startSpeedMax() const { return _speedMax; }
    void setStartSize(float min, float max);
    void setStartSize(float size) { setStartSize(size, size); }
    Color startColor() const { return _startColor; }
    void setStartColor(Color color) { _startColor = color; }
    // Particles fade from the start colour to this over their life.
    // Unset, particles keep the start colour.
    Color endColor() const { return _hasEndColor ? _endColor : _startColor; }
    void setEndColor(Color color) {
        _endColor = color;
        _hasEndColor = true;
    }
    // Size multiplier reached at the end of life.
    void setEndSizeScale(float scale) { _endSizeScale = scale < 0 ? 0 : scale; }
    // Degrees: 90 emits straight up; spread is the full cone width.
    void setDirection(float degrees, float spreadDegrees);
    // Particles start at a random point of a rect of this size centred on the emitter.
    void setEmitArea(Vec2 size) { _emitArea = size; }
    // Pixels per second squared (y up, so falling is negative).
    Vec2 gravity() const { return _gravity; }
    void setGravity(Vec2 gravity) { _gravity = gravity; }
    std::size_t maxParticles() const { return _maxParticles; }
    void setMaxParticles(std::size_t max);
    void setPlayOnStart(bool play) { _playOnStart = play; }

    void play();
    // Stops emitting; live particles run out their lifetime.
    void stop();
    void clear() { _particles.clear(); }
    bool isPlaying() const { return _playing; }
    // Playing or still showing particles.
    bool isAlive() const { return _playing || !_particles.empty(); }
    // Emits n particles now (up to the max count), playing or not.
    void burst(int count);

    const std::vector<Particle>& particles() const { return _particles; }

    // One simulation step: ages, moves and emits (what update() does with the frame time).
    void simulate(float dt);
    void start() override;
    void update() override;

private:
    void emitOne();

    float _emissionRate = 10;
    float _lifetime = 1;
    float _lifetimeVariance = 0;
    float _speedMin = 100;
    float _speedMax = 100;
    float _sizeMin = 10;
    float _sizeMax = 10;
    Color _startColor = Color::white();
    Color _endColor = Color::white();
    bool _hasEndColor = false;
    float _endSizeScale = 1;
    float _directionDegrees = 90;
    float _spreadDegrees = 30;
    Vec2 _emitArea{};
    Vec2 _gravity{};
    std::size_t _maxParticles = 200;
    bool _playOnStart = false;
    bool _playing = false;
    float _emitAccumulator = 0;
    std::vector<Particle> _particles;
};

}  // namespace engine
