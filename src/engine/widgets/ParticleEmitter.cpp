/*
 * Spawns, moves and retires short-lived particles kept in one vector. Each update feeds the frame
 * time to simulate, which ages and moves the particles, removes expired ones, emits new ones while
 * playing, then sets colour and size from age. stop() ends only the emission, so live particles
 * finish their course, and burst() works whether playing or not.
 */
#include "engine/widgets/ParticleEmitter.h"

#include "engine/Random.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// One long frame must not spray a screenful of particles at once.
constexpr float kMaximumStep = 0.1f;
}  // namespace

ParticleEmitter::ParticleEmitter(std::string name) : Object(std::move(name)) {
    addKind(OBJECT_KIND_PARTICLE_EMITTER);
}

void ParticleEmitter::setLifetimeVariance(float fraction) {
    _lifetimeVariance = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
}

void ParticleEmitter::setStartSpeed(float min, float max) {
    // The bounds may come in either order.
    _speedMin = std::min(min, max);
    _speedMax = std::max(min, max);
}

void ParticleEmitter::setStartSize(float min, float max) {
    _sizeMin = std::max(0.0f, std::min(min, max));
    _sizeMax = std::max(0.0f, std::max(min, max));
}

void ParticleEmitter::setDirection(float degrees, float spreadDegrees) {
    _directionDegrees = degrees;
    _spreadDegrees = std::clamp(spreadDegrees, 0.0f, 360.0f);
}

void ParticleEmitter::setMaxParticles(std::size_t max) {
    _maxParticles = max;
    // New particles are appended, so trimming the end drops the newest.
    if (_particles.size() > max) _particles.resize(max);
}

void ParticleEmitter::play() {
    // Only a fresh start clears the fraction; calling play() while playing does not disturb the
    // rhythm.
    if (!_playing) _emitAccumulator = 0;
    _playing = true;
}

void ParticleEmitter::stop() {
    _playing = false;
}

void ParticleEmitter::burst(int count) {
    for (int i = 0; i < count && _particles.size() < _maxParticles; ++i) emitOne();
}

void ParticleEmitter::emitOne() {
    Particle p;
    p.position = {Random::cosmeticRange(-0.5f, 0.5f) * _emitArea.x, Random::cosmeticRange(-0.5f, 0.5f) * _emitArea.y};
    // Half the spread falls on each side: direction 90 with spread 30 gives 75 to 105 degrees.
    const float angle = (_directionDegrees + Random::cosmeticRange(-0.5f, 0.5f) * _spreadDegrees) * kDegreesToRadians;
    const float speed = Random::cosmeticRange(_speedMin, _speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.lifetime = _lifetime * (1.0f - Random::cosmeticRange(0.0f, _lifetimeVariance));
    p.startSize = Random::cosmeticRange(_sizeMin, _sizeMax);
    p.size = p.startSize;
    p.color = _startColor;
    _particles.push_back(p);
}

void ParticleEmitter::simulate(float dt) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0)) return;
    dt = std::min(dt, kMaximumStep);
    const Color end = endColor();
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity = p.velocity + _gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    // Done before emitting, so expired particles free their places under the maximum.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (_playing && _emissionRate > 0) {
        // Carries the fraction over: rate 25 and a step of 0.1 give 2.5, so two are emitted and
        // 0.5 waits.
        _emitAccumulator += _emissionRate * dt;
        while (_emitAccumulator >= 1) {
            _emitAccumulator -= 1;
            // At the maximum the particle is dropped, not owed, so no backlog bursts out later.
            if (_particles.size() < _maxParticles) emitOne();
        }
    }
    for (Particle& p : _particles) {
        const float t = std::clamp(p.normalizedAge(), 0.0f, 1.0f);
        p.color = lerp(_startColor, end, t);
        p.size = p.startSize * lerp(1.0f, _endSizeScale, t);
    }
}

void ParticleEmitter::start() {
    if (_playOnStart) play();
}

void ParticleEmitter::update() {
    simulate(static_cast<float>(time().deltaTime));
}

}  // namespace engine
