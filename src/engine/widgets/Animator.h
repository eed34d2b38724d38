#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Named procedural animations for one target object (the animator's parent unless set). Each state
// is a function of normalised time or a list of keyframes, with a duration and a loop flag; one state
// plays at a time.
class Animator : public Object {
public:
    using StateFunction = std::function<void(Object& target, float normalizedTime)>;
    using OnStateFinished = std::function<void(const std::string&)>;

    // A pose at a normalised time; channels left empty are not driven by this key.
    struct Keyframe {
        float time = 0;
        std::optional<Vec3> position;
        std::optional<Vec3> scale;
        std::optional<Vec3> rotation;
        std::optional<float> alpha;
    };

    explicit Animator(std::string name = "Animator");

    // Replaces a state of the same name. Duration below a millisecond counts as a millisecond.
    void addState(const std::string& name, float duration, bool loop, StateFunction function);
    // Channels are interpolated linearly between the keys that set them (keys sorted by time).
    void addState(const std::string& name, float duration, bool loop, std::vector<Keyframe> keys);
    bool hasState(const std::string& name) const { return _states.count(name) != 0; }

    // Starts the state from normalizedTime and poses the target at once. Unknown names are logged and
    // change nothing (false).
    bool play(const std::string& name, float normalizedTime = 0);
    // Stops advancing; the target keeps its pose.
    void stop();

    // The state last played (empty before any).
    const std::string& currentState() const { return _current; }
    bool isPlaying() const { return _playing; }
    bool isPlaying(const std::string& name) const { return _playing && _current == name; }
    // Progress in the current loop, 0..1 (1 once a one-shot state has finished).
    float normalizedTime() const;
    int completedLoops() const { return _loops; }

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    float speed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed < 0 ? 0 : speed; }
    // Played when the animator starts (if nothing was played before).
    void setDefaultState(std::string name) { _defaultState = std::move(name); }

    Object* target() const;
    void setTarget(Object* target);

    // Raised when a one-shot state reaches its end.
    Event<const std::string&> StateFinishedEvent;

    void start() override;
    void update() override;
    // Advances the current state by dt seconds (what update() does with the frame time).
    void advance(float dt);

private:
    struct State {
        float duration = 1;
        bool loop = false;
        StateFunction function;
    };

    void pose(float normalizedTime);
    static StateFunction keyframeFunction(std::vector<Keyframe> keys);

    std::map<std::string, State> _states;
    std::string _current;
    std::string _defaultState;
    bool _playing = false;
    bool _enabled = true;
    bool _hasTarget = false;
    Ref<Object> _target;
    float _speed = 1;
    float _elapsed = 0;
    int _loops = 0;
};

}  // namespace engine
