#pragma once

#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Object;
class World;

using TweenId = std::uint64_t;

// Handle to a running tween; every setter is a no-op once the tween has ended, so a handle may be kept
// and used safely after its tween completed or was cancelled.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(World* world, TweenId id) : _world(world), _id(id) {}

    TweenId id() const { return _id; }
    bool valid() const { return _id != 0; }
    // True while the tween is scheduled or running.
    bool isActive() const;

    TweenHandle& setEase(EaseType ease);
    TweenHandle& setDelay(double seconds);
    // Plays the tween `times` times in total; a negative count repeats until cancelled.
    TweenHandle& setRepeat(int times);
    // With ping-pong every repeat runs in the opposite direction.
    TweenHandle& setPingPong(bool pingPong = true);
    TweenHandle& setName(std::string name);
    // Called every running frame with the eased progress in [0, 1] (beyond for overshooting curves).
    TweenHandle& setOnUpdate(std::function<void(float value)> fn);
    TweenHandle& setOnUpdateVec3(std::function<void(Vec3 value)> fn);
    TweenHandle& setOnUpdateColor(std::function<void(Color value)> fn);
    TweenHandle& setOnComplete(std::function<void()> fn);
    // Stops the tween; its completion runs only when asked for.
    void cancel(bool callOnComplete = false);

private:
    World* _world = nullptr;
    TweenId _id = 0;
};

// Tweens and timers. Every tween has an owner object (or none for world-level work), an id and an
// optional name; a tween whose owner is destroyed stops at once and never calls back again.
// A tween created during a frame starts counting in the next frame.
namespace Tween {
// owner may be null: the tween then belongs to the world and is cancelled only by id or name.
TweenHandle value(Object* owner, float from, float to, double duration);
TweenHandle value(Object* owner, Vec3 from, Vec3 to, double duration);
TweenHandle value(Object* owner, Color from, Color to, double duration);
// Transform tweens start from the target's value when the delay has passed.
TweenHandle move(Object* target, Vec3 to, double duration);
TweenHandle moveX(Object* target, float to, double duration);
TweenHandle moveY(Object* target, float to, double duration);
TweenHandle scale(Object* target, Vec3 to, double duration);
TweenHandle rotate(Object* target, Vec3 eulerTo, double duration);
TweenHandle rotateZ(Object* target, float degreesTo, double duration);
// Target must be an AlphaTarget (canvas groups, images, labels) or a ColorTarget for colour.
TweenHandle alpha(Object* target, float to, double duration);
TweenHandle color(Object* target, Color to, double duration);

void cancel(Object* owner, bool callOnComplete = false);
void cancel(TweenId id, bool callOnComplete = false);
void cancelByName(const std::string& name);
bool isTweening(Object* owner);
std::size_t activeCount();
}  // namespace Tween

// Delayed callbacks bound to an owner; a dead owner cancels them.
namespace Timer {
TweenHandle after(Object* owner, double seconds, std::function<void()> fn);
}  // namespace Timer

// The per-World tween engine. Game code uses the Tween and Timer functions above.
class TweenRunner {
public:
    struct Record;

    explicit TweenRunner(World* world);
    ~TweenRunner();

    TweenId add(std::unique_ptr<Record> record);
    Record* find(TweenId id);
    void update(double dt);
    void cancel(TweenId id, bool callOnComplete);
    void cancelOwner(const Object* owner, bool callOnComplete);
    void cancelByName(const std::string& name);
    bool isTweening(const Object* owner) const;
    // A tween of this owner has passed its delay and not finished: what it drives changes next frame.
    bool isMoving(const Object* owner) const;
    std::size_t activeCount() const;
    void clear();

private:
    void finish(Record& r, bool callOnComplete);

    World* _world;
    TweenId _nextId = 0;
    std::vector<std::unique_ptr<Record>> _running;
    std::vector<std::unique_ptr<Record>> _added;
    std::unordered_map<TweenId, Record*> _byId;
    // Each owner's records in the order they were added: cancelling an owner's tweens (as every
    // destroyed widget does) must not walk every tween in the world.
    std::unordered_map<const Object*, std::vector<Record*>> _byOwner;
    bool _updating = false;
};

struct TweenRunner::Record {
    enum class Kind : int { FLOAT, VEC3, COLOR };
    // What the tween writes to its target each frame; FLOAT/VEC3/COLOR values go to callbacks only.
    enum class Apply : int { NONE, POSITION, POSITION_X, POSITION_Y, SCALE, ROTATION, ALPHA, COLOR };

    TweenId id = 0;
    std::string name;
    Ref<Object> owner;
    bool hasOwner = false;
    // The owner's address when the tween was added: its key in the owner index.
    const Object* ownerKey = nullptr;
    Kind kind = Kind::FLOAT;
    Apply apply = Apply::NONE;
    bool captureFromAtStart = false;

    Vec3 from3{}, to3{};
    Color fromC{}, toC{};
    float from1 = 0, to1 = 1;

    double duration = 0;
    double delay = 0;
    double elapsed = 0;
    bool started = false;
    int repeatsLeft = 1;  // negative: forever
    bool pingPong = false;
    bool reversed = false;
    EaseType ease = EaseType::LINEAR;
    bool done = false;

    std::function<void(float)> onUpdate;
    std::function<void(Vec3)> onUpdateVec3;
    std::function<void(Color)> onUpdateColor;
    std::function<void()> onComplete;
};

}  // namespace engine
