/*
 * Keeps named states in a map and drives one target object through the current one. Both kinds of
 * state end up as a function of normalised time; a keyframe list is sorted and wrapped in a
 * closure that samples each channel. play() selects a state and poses at once, then update() feeds
 * the frame time to advance(), which moves the elapsed seconds on and poses again. The state is
 * looked up by name each time, so replacing it while it plays takes effect at the next step.
 */
#include "engine/widgets/Animator.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/TweenTargets.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Floor for durations in seconds, so that dividing by a state's duration never divides by zero.
constexpr float kMinimumDuration = 0.001f;

// Value of one channel at t from the keys that set it (held flat before the first and after the last).
template <class T, class Get>
std::optional<T> sample(const std::vector<Animator::Keyframe>& keys, float t, Get get) {
    const Animator::Keyframe* before = nullptr;
    const Animator::Keyframe* after = nullptr;
    for (const auto& k : keys) {
        if (!get(k)) continue;
        // Of several keys at one time, the last becomes `before` and the first `after`. Two keys
        // at 0.5 thus make a jump: the blend runs towards the first, and from 0.5 on the second
        // holds.
        if (k.time <= t) before = &k;
        if (k.time >= t && after == nullptr) after = &k;
    }
    if (before == nullptr && after == nullptr) return std::nullopt;
    if (before == nullptr) return *get(*after);
    if (after == nullptr || after == before || after->time <= before->time) return *get(*before);
    // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25.
    const float f = (t - before->time) / (after->time - before->time);
    return lerp(*get(*before), *get(*after), f);
}
}  // namespace

Animator::Animator(std::string name) : Object(std::move(name)) {}

void Animator::addState(const std::string& name, float duration, bool loop, StateFunction function) {
    State s;
    // NaN needs its own test because std::max would return it unchanged.
    s.duration = std::isnan(duration) ? kMinimumDuration : std::max(duration, kMinimumDuration);
    s.loop = loop;
    s.function = std::move(function);
    _states[name] = std::move(s);
}

void Animator::addState(const std::string& name, float duration, bool loop, std::vector<Keyframe> keys) {
    addState(name, duration, loop, keyframeFunction(std::move(keys)));
}

Animator::StateFunction Animator::keyframeFunction(std::vector<Keyframe> keys) {
    // Stable, so keys with equal times keep their given order, which sample() relies on for jumps.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    return [keys = std::move(keys)](Object& target, float t) {
        if (auto p = sample<Vec3>(keys, t, [](const Keyframe& k) { return k.position; }))
            target.setLocalPosition(*p);
        if (auto s = sample<Vec3>(keys, t, [](const Keyframe& k) { return k.scale; }))
            target.setLocalScale(*s);
        if (auto r = sample<Vec3>(keys, t, [](const Keyframe& k) { return k.rotation; }))
            target.setLocalEulerAngles(*r);
        if (auto a = sample<float>(keys, t, [](const Keyframe& k) { return k.alpha; })) {
            if (auto* alphaTarget = dynamic_cast<AlphaTarget*>(&target)) alphaTarget->setAlpha(*a);
        }
    };
}

bool Animator::play(const std::string& name, float normalizedTime) {
    auto it = _states.find(name);
    if (it == _states.end()) {
        Log::warn("animator '{}' has no state '{}'", this->name(), name);
        return false;
    }
    // Set before pose(), which finds the state through _current.
    _current = name;
    _playing = true;
    _loops = 0;
    const float start = std::isnan(normalizedTime) ? 0.0f : std::clamp(normalizedTime, 0.0f, 1.0f);
    _elapsed = start * it->second.duration;
    pose(start);
    return true;
}

void Animator::stop() {
    _playing = false;
}

float Animator::normalizedTime() const {
    auto it = _states.find(_current);
    if (it == _states.end()) return 0;
    return std::clamp(_elapsed / it->second.duration, 0.0f, 1.0f);
}

Object* Animator::target() const {
    // An explicitly set target never falls back to the parent; if the reference yields null,
    // pose() does nothing.
    if (_hasTarget) return _target.get();
    return parent() != nullptr ? parent() : const_cast<Animator*>(this);
}

void Animator::setTarget(Object* target) {
    _hasTarget = target != nullptr;
    _target = target != nullptr ? target->ref() : Ref<Object>();
}

void Animator::pose(float normalizedTime) {
    auto it = _states.find(_current);
    Object* t = target();
    if (it == _states.end() || t == nullptr || !it->second.function) return;
    it->second.function(*t, normalizedTime);
}

void Animator::start() {
    if (_current.empty() && !_defaultState.empty()) play(_defaultState);
}

void Animator::update() {
    advance(static_cast<float>(time().deltaTime));
}

void Animator::advance(float dt) {
    // Written as !(dt > 0) so that a NaN step is rejected too.
    if (!_enabled || !_playing || !(dt > 0)) return;
    auto it = _states.find(_current);
    if (it == _states.end()) {
        _playing = false;
        return;
    }
    // Copy: a state function or finish handler may replace the state map entry.
    const float duration = it->second.duration;
    const bool loop = it->second.loop;
    _elapsed += dt * _speed;
    if (_elapsed < duration) {
        pose(_elapsed / duration);
        return;
    }
    if (loop) {
        // One long frame may span several loops: duration 0.5 and elapsed 1.2 count 2 loops and
        // leave 0.2, posed at 0.4.
        const float loops = std::floor(_elapsed / duration);
        _loops += static_cast<int>(loops);
        _elapsed -= loops * duration;
        pose(_elapsed / duration);
        return;
    }
    _elapsed = duration;
    _playing = false;
    pose(1);
    // Copied because a handler may call play(), which overwrites _current; _playing is already
    // false, so a state started there keeps running.
    const std::string finished = _current;
    StateFinishedEvent.raise(finished);
}

}  // namespace engine
