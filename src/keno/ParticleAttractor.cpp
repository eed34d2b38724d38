/*
 * Simulates a burst of pictures that drift and are then pulled one by one to a target. init()
 * rewinds the timers, measures the target and readies the pictures; update() then feeds frame time
 * to simulate(), which spawns, moves and draws the particles until the time limit calls stopAll().
 * Positions are relative to the effect's own origin, so it must be placed before init().
 * simulate() hands a particle's distance to place() through the dist member, so the two have to
 * run in that order for the same particle.
 */
#include "keno/ParticleAttractor.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/widgets/Image.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
// A long frame must not fling particles past the counter.
constexpr float kMaximumStep = 1.0f / 20;

float lengthSquared(engine::Vec2 v) {
    return v.x * v.x + v.y * v.y;
}
}  // namespace

ParticleAttractor::ParticleAttractor(std::string name) : engine::Object(std::move(name)) {
    setSize(0, 0);
}

engine::Vec2 ParticleAttractor::targetOffset() const {
    if (_attractor == nullptr) return {};
    const engine::Vec2 target = _attractor->worldPosition();
    const engine::Vec2 here = worldPosition();
    // The effect layer is not scaled or rotated, so canvas units and local units agree.
    return {target.x - here.x, target.y - here.y};
}

void ParticleAttractor::init(int count) {
    _count = std::max(1, count);
    _spawned = 0;
    _spawnTimer = 0;
    // Starting below zero holds back even particle 0: at the default delay the release count turns
    // positive after 0.45 seconds.
    particleAggregateTimer = -aggregateDelay;
    curPos = targetOffset();
    // At least 1, because place() divides by its square.
    startDist = std::max(1.0f, std::sqrt(lengthSquared(curPos)));
    m_Particles.assign(static_cast<std::size_t>(_count), Particle{});
    if (m_System == nullptr) {
        m_System = addChild<engine::Object>("Particles");
        m_System->setSize(0, 0);
    }
    // The pool only grows: after a flight of 45, one of 10 reuses the first 10 pictures and the
    // rest stay hidden.
    while (_pictures.size() < m_Particles.size()) {
        auto* picture =
            m_System->addChild<engine::Image>("Particle" + std::to_string(_pictures.size()), sprite);
        picture->setSize(particleSize, particleSize);
        picture->setPreserveAspect(true);
        picture->setRaycastTarget(false);
        _pictures.push_back(picture);
    }
    for (engine::Image* picture : _pictures) {
        picture->setSprite(sprite);
        picture->setActive(false);
    }
    setActive(true);
    playParticles();
}

void ParticleAttractor::playParticles() {
    _playing = true;
    dirty = true;
}

int ParticleAttractor::arrivedCount() const {
    return static_cast<int>(
        std::count_if(m_Particles.begin(), m_Particles.end(), [](const Particle& p) { return p.arrived; }));
}

void ParticleAttractor::spawn(Particle& p) {
    const float angle = engine::Random::cosmeticRange(0, 2 * kPi);
    const float speed = engine::Random::cosmeticRange(burstSpeedMin, burstSpeedMax);
    p.position = {};
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.spawned = true;
}

void ParticleAttractor::place(std::size_t i) {
    const Particle& p = m_Particles[i];
    engine::Image* picture = i < _pictures.size() ? _pictures[i] : nullptr;
    if (picture == nullptr) return;
    const bool shown = p.spawned && !p.arrived;
    picture->setActive(shown);
    if (!shown) return;
    picture->setLocalPosition(p.position.x, p.position.y);
    // Squaring makes the shrinking start early: at half the starting distance the ratio is 0.25,
    // and a linear curve then gives max(0.25, 0.75) = 0.75 with the default minimum.
    const float ratio = std::clamp(dist * dist / (startDist * startDist), 0.0f, 1.0f);
    scale = 1;
    if (scaleWithDistance) scale = std::max(engine::ease(scaleCurve, ratio), minimumScale) * scaleModifier;
    picture->setLocalScale(scale);
    float alpha = 1;
    if (fadeWithDistance) alpha = std::max(engine::ease(fadeCurve, ratio), minimumFade);
    picture->setAlpha(alpha);
}

// The particle data is kept, so arrivedCount() still answers after the flight has ended.
void ParticleAttractor::stopAll() {
    _playing = false;
    for (engine::Image* picture : _pictures) picture->setActive(false);
    setActive(false);
}

void ParticleAttractor::update() {
    simulate(static_cast<float>(time().deltaTime));
}

void ParticleAttractor::simulate(float dt) {
    // Written as a negation so that a NaN step is refused too.
    if (!_playing || !(dt > 0)) return;
    dt = std::min(dt, kMaximumStep);
    particleAggregateTimer += dt;
    // The burst: one particle per cycle, one cycle every spawnInterval seconds.
    _spawnTimer += dt;
    // The first particle does not wait. With a 0.05 step and the default 0.02 interval, the first
    // call spawns three: one at once, then two as the timer falls to 0.03 and 0.01.
    while (_spawned < _count && (_spawned == 0 || _spawnTimer >= spawnInterval)) {
        if (_spawned > 0) _spawnTimer -= spawnInterval;
        spawn(m_Particles[static_cast<std::size_t>(_spawned)]);
        ++_spawned;
    }
    // The counter can move (the bar slides, the window resizes); follow it every frame.
    curPos = targetOffset();
    // Particles with an index up to this value are pulled: at timer 0.5 and frequency 30 it is 15,
    // so 0 to 15 are released.
    const float released = particleAggregateTimer * aggregateFrequency;
    for (std::size_t i = 0; i < m_Particles.size(); ++i) {
        Particle& p = m_Particles[i];
        if (!p.spawned || p.arrived) continue;
        const engine::Vec2 toTarget{curPos.x - p.position.x, curPos.y - p.position.y};
        dist = std::sqrt(lengthSquared(toTarget));
        if (static_cast<float>(i) > released) {
            const float k = std::clamp(dt / std::max(spawnDampening, 1e-3f), 0.0f, 1.0f);
            p.velocity = {p.velocity.x * (1 - k), p.velocity.y * (1 - k)};
        } else if (dist <= arrivalRadius) {
            p.arrived = true;
        } else {
            // The distance is above arrivalRadius here, so a radius of zero or more rules out
            // division by zero.
            const engine::Vec2 dir{toTarget.x / dist, toTarget.y / dist};
            if (gravitational) {
                // Pulled harder the closer it gets, like a weight falling into the counter.
                const float pull = strength * std::max(1.0f, distance / std::max(dist, 1.0f));
                p.velocity = {p.velocity.x + dir.x * pull * dt, p.velocity.y + dir.y * pull * dt};
            } else {
                // With the defaults and a 0.05 step, k = 0.05 * (2400 / 600) / 0.6 = 0.33: a third
                // of the way to the wanted velocity.
                const float k =
                    std::clamp(dt * (strength / std::max(distance, 1.0f)) / std::max(attractDampening, 1e-3f),
                               0.0f, 1.0f);
                const engine::Vec2 wanted{dir.x * strength, dir.y * strength};
                p.velocity = {p.velocity.x + (wanted.x - p.velocity.x) * k,
                              p.velocity.y + (wanted.y - p.velocity.y) * k};
            }
            const engine::Vec2 step{p.velocity.x * dt, p.velocity.y * dt};
            // A step that would carry it past the counter lands it there.
            if (lengthSquared(step) >= dist * dist && step.x * toTarget.x + step.y * toTarget.y > 0) {
                p.position = curPos;
                p.arrived = true;
            } else {
                p.position = {p.position.x + step.x, p.position.y + step.y};
            }
        }
        if (!p.arrived) {
            const engine::Vec2 left{curPos.x - p.position.x, curPos.y - p.position.y};
            // Measured again after the move, for the arrival test and for place().
            dist = std::sqrt(lengthSquared(left));
            if (static_cast<float>(i) <= released && dist <= arrivalRadius) p.arrived = true;
        }
        if (static_cast<float>(i) > released)
            p.position = {p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt};
        place(i);
    }
    dirty = false;
    if (particleAggregateTimer >= kLifeSeconds) stopAll();
}
