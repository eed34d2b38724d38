/*
 * Runs timed changes of numbers, vectors and colours on scene objects. A factory builds a Record,
 * start() ties it to its owner and hands it to the TweenRunner of the owner's world, and the
 * returned TweenHandle finds it again by id to configure or cancel it. Once a frame update()
 * advances the records, writes the eased values and calls the callbacks. Cancelling or finishing
 * only marks a record done; update() frees it in a sweep after its loop, so callbacks may cancel
 * tweens while the loop is running.
 */
#include "engine/Tween.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/TweenTargets.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

using Record = TweenRunner::Record;

namespace {

World* worldFor(Object* owner) {
    if (owner != nullptr && owner->world() != nullptr) return owner->world();
    return World::main();
}

// Done records stay in the id index until the next sweep, so they are filtered out here. That
// makes the handle's setters and cancel() do nothing once the tween has ended.
Record* recordOf(World* world, TweenId id) {
    if (world == nullptr || id == 0) return nullptr;
    Record* r = world->tweens().find(id);
    return r != nullptr && !r->done ? r : nullptr;
}

TweenHandle start(Object* owner, std::unique_ptr<Record> r) {
    World* world = worldFor(owner);
    if (world == nullptr) {
        Log::error("tween started with no world to run it");
        return {};
    }
    if (owner != nullptr) {
        if (owner->isDestroyed()) return {};
        r->owner = owner->ref();
        // Kept apart from the weak handle, which reads null both for a tween that never had an
        // owner and for one whose owner is destroyed; only the second must stop.
        r->hasOwner = true;
    }
    const TweenId id = world->tweens().add(std::move(r));
    return {world, id};
}

std::unique_ptr<Record> makeRecord(Record::Kind kind, Record::Apply apply, double duration) {
    auto r = std::make_unique<Record>();
    r->kind = kind;
    r->apply = apply;
    r->duration = duration < 0 ? 0 : duration;
    return r;
}

// Reads the start value from the target when the delay has passed, not when the tween is created,
// so a delayed move begins wherever the object is by then.
void captureFrom(Record& r, Object* target) {
    if (target == nullptr) return;
    switch (r.apply) {
        case Record::Apply::POSITION: r.from3 = target->localPosition(); break;
        case Record::Apply::POSITION_X: r.from1 = target->localPosition().x; break;
        case Record::Apply::POSITION_Y: r.from1 = target->localPosition().y; break;
        case Record::Apply::SCALE: r.from3 = target->localScale(); break;
        case Record::Apply::ROTATION: r.from3 = target->localEulerAngles(); break;
        case Record::Apply::ALPHA:
            if (auto* a = dynamic_cast<AlphaTarget*>(target)) r.from1 = a->alpha();
            break;
        case Record::Apply::COLOR:
            if (auto* c = dynamic_cast<ColorTarget*>(target)) r.fromC = c->color();
            break;
        case Record::Apply::NONE: break;
    }
}

void applyValue(Record& r, float eased) {
    Object* target = r.owner.get();
    switch (r.kind) {
        case Record::Kind::FLOAT: {
            const float v = lerp(r.from1, r.to1, eased);
            if (target != nullptr) {
                // The position is read afresh each frame and only one axis replaced, so moveX and
                // moveY can run on the same object together.
                Vec3 p = target->localPosition();
                switch (r.apply) {
                    case Record::Apply::POSITION_X: target->setLocalPosition({v, p.y, p.z}); break;
                    case Record::Apply::POSITION_Y: target->setLocalPosition({p.x, v, p.z}); break;
                    case Record::Apply::ALPHA:
                        if (auto* a = dynamic_cast<AlphaTarget*>(target)) a->setAlpha(v);
                        break;
                    default: break;
                }
            }
            // A plain value tween passes the interpolated number, a property tween the eased
            // progress. At eased 0.25, value(10 to 20) reports 12.5, while a moveX over the same
            // span reports 0.25.
            if (r.onUpdate) r.onUpdate(r.apply == Record::Apply::NONE ? v : eased);
            break;
        }
        case Record::Kind::VEC3: {
            const Vec3 v = lerp(r.from3, r.to3, eased);
            if (target != nullptr) {
                if (r.apply == Record::Apply::POSITION) target->setLocalPosition(v);
                if (r.apply == Record::Apply::SCALE) target->setLocalScale(v);
                if (r.apply == Record::Apply::ROTATION) target->setLocalEulerAngles(v);
            }
            if (r.onUpdateVec3) r.onUpdateVec3(v);
            if (r.onUpdate) r.onUpdate(eased);
            break;
        }
        case Record::Kind::COLOR: {
            const Color v = lerp(r.fromC, r.toC, eased);
            if (target != nullptr && r.apply == Record::Apply::COLOR) {
                if (auto* c = dynamic_cast<ColorTarget*>(target)) c->setColor(v);
            }
            if (r.onUpdateColor) r.onUpdateColor(v);
            if (r.onUpdate) r.onUpdate(eased);
            break;
        }
    }
}

bool ownerGone(const Record& r) { return r.hasOwner && !r.owner.alive(); }

}  // namespace

// --- TweenHandle --------------------------------------------------------------------------------

bool TweenHandle::isActive() const { return recordOf(_world, _id) != nullptr; }

TweenHandle& TweenHandle::setEase(EaseType ease) {
    if (auto* r = recordOf(_world, _id)) r->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::setDelay(double seconds) {
    if (auto* r = recordOf(_world, _id)) r->delay = seconds < 0 ? 0 : seconds;
    return *this;
}
TweenHandle& TweenHandle::setRepeat(int times) {
    // The count includes the first run, so 0 and 1 both mean a single run. A negative count
    // repeats until cancelled or until the owner is gone.
    if (auto* r = recordOf(_world, _id)) r->repeatsLeft = times == 0 ? 1 : times;
    return *this;
}
TweenHandle& TweenHandle::setPingPong(bool pingPong) {
    if (auto* r = recordOf(_world, _id)) r->pingPong = pingPong;
    return *this;
}
TweenHandle& TweenHandle::setName(std::string name) {
    if (auto* r = recordOf(_world, _id)) r->name = std::move(name);
    return *this;
}
TweenHandle& TweenHandle::setOnUpdate(std::function<void(float)> fn) {
    if (auto* r = recordOf(_world, _id)) r->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::setOnUpdateVec3(std::function<void(Vec3)> fn) {
    if (auto* r = recordOf(_world, _id)) r->onUpdateVec3 = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::setOnUpdateColor(std::function<void(Color)> fn) {
    if (auto* r = recordOf(_world, _id)) r->onUpdateColor = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::setOnComplete(std::function<void()> fn) {
    if (auto* r = recordOf(_world, _id)) r->onComplete = std::move(fn);
    return *this;
}
void TweenHandle::cancel(bool callOnComplete) {
    if (recordOf(_world, _id) != nullptr) _world->tweens().cancel(_id, callOnComplete);
}

// --- TweenRunner --------------------------------------------------------------------------------

TweenRunner::TweenRunner(World* world) : _world(world) {}
TweenRunner::~TweenRunner() = default;

TweenId TweenRunner::add(std::unique_ptr<Record> record) {
    record->id = ++_nextId;
    // The raw pointer stays valid in both indexes while the unique_ptr moves between lists,
    // because the record itself never moves on the heap.
    Record* raw = record.get();
    _byId[raw->id] = raw;
    if (raw->hasOwner) {
        // The plain address is stored as well because the weak handle reads null after the owner
        // is destroyed, and the sweep still needs the key to find this entry. It is only compared,
        // never dereferenced.
        raw->ownerKey = raw->owner.get();
        _byOwner[raw->ownerKey].push_back(raw);
    }
    // Started between frames: runs in the coming frame. Started inside a frame: from the next one,
    // since this frame's time had already passed when it was created.
    if (_world != nullptr && !_world->inFrame() && !_updating) {
        _running.push_back(std::move(record));
    } else {
        _added.push_back(std::move(record));
    }
    return raw->id;
}

Record* TweenRunner::find(TweenId id) {
    auto it = _byId.find(id);
    return it == _byId.end() ? nullptr : it->second;
}

void TweenRunner::finish(Record& r, bool callOnComplete) {
    if (r.done) return;
    // Set before the callback runs, so a cancel from inside it returns at the check above and
    // completion cannot fire twice.
    r.done = true;
    // Taken out first: the callback may start new tweens or cancel this one again.
    auto complete = std::move(r.onComplete);
    // The record may wait until the next sweep to be freed; clearing the callbacks lets go of what
    // they captured now.
    r.onComplete = nullptr;
    r.onUpdate = nullptr;
    r.onUpdateVec3 = nullptr;
    r.onUpdateColor = nullptr;
    if (callOnComplete && complete && !ownerGone(r)) complete();
}

void TweenRunner::update(double dt) {
    _updating = true;
    // Index loop: callbacks can add tweens (they go to _added and start next frame).
    for (std::size_t i = 0; i < _running.size(); ++i) {
        Record& r = *_running[i];
        if (r.done) continue;
        // A tween whose owner was destroyed ends silently, without its completion callback.
        if (ownerGone(r)) {
            r.done = true;
            continue;
        }
        r.elapsed += dt;
        // The small tolerance absorbs rounding in the summed time: ten steps of 0.1 add up to
        // 0.9999999999999999, which must still count as reaching a delay of 1. The progress check
        // below uses it for the same reason.
        if (r.elapsed + 1e-9 < r.delay) continue;
        if (!r.started) {
            r.started = true;
            // Done once per tween, so later repeats start from the same value instead of from
            // where the last run ended.
            if (r.captureFromAtStart) captureFrom(r, r.owner.get());
        }
        // Time past the delay counts towards the run: with a delay of 0.5 and 0.6 elapsed, the
        // tween is already 0.1 seconds in.
        const double run = r.elapsed - r.delay;
        double progress = r.duration <= 0 ? 1.0 : run / r.duration;
        if (progress + 1e-9 >= 1.0) progress = 1.0;
        // Progress is flipped before easing, so the way back retraces the same curve in reverse.
        const float t = static_cast<float>(r.reversed ? 1.0 - progress : progress);
        applyValue(r, ease(r.ease, t));
        // The setters and callbacks in applyValue may have cancelled this tween or destroyed its
        // owner, so both are checked again before repeating or completing.
        if (r.done || ownerGone(r)) {
            r.done = true;
            continue;
        }
        if (progress < 1.0) continue;
        // A count of 3 drops to 2 and then 1 at the end of the first two runs, and the third run
        // falls through to finish(). With ping-pong each leg is one run, so a count of 2 goes
        // there and back.
        if (r.repeatsLeft < 0 || r.repeatsLeft > 1) {
            if (r.repeatsLeft > 0) --r.repeatsLeft;
            // The overshoot carries into the next run to keep the rhythm: a 1-second run that
            // reaches 1.05 restarts 0.05 in. Adding the delay back means it is not waited for
            // again. At most one run ends per update, however long the frame.
            const double leftover = r.duration <= 0 ? 0.0 : std::max(0.0, run - r.duration);
            r.elapsed = r.delay + leftover;
            if (r.pingPong) r.reversed = !r.reversed;
            continue;
        }
        finish(r, true);
    }
    _updating = false;

    // Takes a record out of both indexes just before it is freed, so neither keeps a dangling
    // pointer. The erase relies on each owned record being listed exactly once under its key, and
    // remove_if calls this once per record.
    auto dead = [this](const std::unique_ptr<Record>& r) {
        if (!r->done) return false;
        _byId.erase(r->id);
        if (r->hasOwner) {
            if (auto it = _byOwner.find(r->ownerKey); it != _byOwner.end()) {
                std::vector<Record*>& list = it->second;
                list.erase(std::find(list.begin(), list.end(), r.get()));
                if (list.empty()) _byOwner.erase(it);
            }
        }
        return true;
    };
    _running.erase(std::remove_if(_running.begin(), _running.end(), dead), _running.end());
    // Tweens created and cancelled within the same frame are dropped here; the rest join the
    // running list only after the loop, so they first advance in the next update.
    _added.erase(std::remove_if(_added.begin(), _added.end(), dead), _added.end());
    for (auto& r : _added) _running.push_back(std::move(r));
    _added.clear();
}

void TweenRunner::cancel(TweenId id, bool callOnComplete) {
    if (Record* r = find(id)) finish(*r, callOnComplete);
}

// Does nothing for an owner already destroyed, whose weak handles no longer compare equal;
// update() drops those tweens without completion.
void TweenRunner::cancelOwner(const Object* owner, bool callOnComplete) {
    if (owner == nullptr) return;
    auto it = _byOwner.find(owner);
    if (it == _byOwner.end()) return;
    // A copy: completion callbacks may start tweens for this owner (those keep running) and records
    // are only freed by update().
    const std::vector<Record*> records = it->second;
    for (Record* r : records) {
        // The address may have been reused by a newer object; the weak handle tells them apart.
        if (!r->done && r->owner.get() == owner) finish(*r, callOnComplete);
    }
}

void TweenRunner::cancelByName(const std::string& name) {
    // A tween that was never named has an empty name, so an empty argument would otherwise match
    // all of those.
    if (name.empty()) return;
    for (auto* list : {&_running, &_added}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Record& r = *(*list)[i];
            if (!r.done && r.name == name) finish(r, false);
        }
    }
}

// Counts only tweens whose delay has passed, unlike isTweening, which also counts waiting ones. A
// started value tween or timer counts too, even if it moves nothing.
bool TweenRunner::isMoving(const Object* owner) const {
    auto it = _byOwner.find(owner);
    if (it == _byOwner.end()) return false;
    for (const Record* r : it->second) {
        if (!r->done && r->started && r->owner.get() == owner) return true;
    }
    return false;
}

bool TweenRunner::isTweening(const Object* owner) const {
    for (auto* list : {&_running, &_added}) {
        for (auto& r : *list) {
            // The hasOwner check keeps unowned tweens from matching a null owner.
            if (!r->done && r->hasOwner && r->owner.get() == owner) return true;
        }
    }
    return false;
}

std::size_t TweenRunner::activeCount() const {
    std::size_t n = 0;
    for (auto* list : {&_running, &_added}) {
        for (auto& r : *list) {
            // Tweens whose owner has just been destroyed are not marked done until the next
            // update, so they are left out here.
            if (!r->done && !ownerGone(*r)) ++n;
        }
    }
    return n;
}

// Drops all records without calling completion, and handles then find nothing. Not for use inside
// a tween callback, as update() still holds a reference to the current record.
void TweenRunner::clear() {
    _running.clear();
    _added.clear();
    _byId.clear();
    _byOwner.clear();
}

// --- factories ----------------------------------------------------------------------------------

namespace Tween {

TweenHandle value(Object* owner, float from, float to, double duration) {
    auto r = makeRecord(Record::Kind::FLOAT, Record::Apply::NONE, duration);
    r->from1 = from;
    r->to1 = to;
    return start(owner, std::move(r));
}

TweenHandle value(Object* owner, Vec3 from, Vec3 to, double duration) {
    auto r = makeRecord(Record::Kind::VEC3, Record::Apply::NONE, duration);
    r->from3 = from;
    r->to3 = to;
    return start(owner, std::move(r));
}

TweenHandle value(Object* owner, Color from, Color to, double duration) {
    auto r = makeRecord(Record::Kind::COLOR, Record::Apply::NONE, duration);
    r->fromC = from;
    r->toC = to;
    return start(owner, std::move(r));
}

namespace {
TweenHandle transformTween(Object* target, Record::Kind kind, Record::Apply apply, Vec3 to3, float to1,
                           double duration) {
    // Without a target, start() would run this as an unowned tween in the main world with nothing
    // to move.
    if (target == nullptr) return {};
    auto r = makeRecord(kind, apply, duration);
    r->to3 = to3;
    r->to1 = to1;
    r->captureFromAtStart = true;
    return start(target, std::move(r));
}
}  // namespace

TweenHandle move(Object* target, Vec3 to, double duration) {
    return transformTween(target, Record::Kind::VEC3, Record::Apply::POSITION, to, 0, duration);
}
TweenHandle moveX(Object* target, float to, double duration) {
    return transformTween(target, Record::Kind::FLOAT, Record::Apply::POSITION_X, {}, to, duration);
}
TweenHandle moveY(Object* target, float to, double duration) {
    return transformTween(target, Record::Kind::FLOAT, Record::Apply::POSITION_Y, {}, to, duration);
}
TweenHandle scale(Object* target, Vec3 to, double duration) {
    return transformTween(target, Record::Kind::VEC3, Record::Apply::SCALE, to, 0, duration);
}
TweenHandle rotate(Object* target, Vec3 eulerTo, double duration) {
    return transformTween(target, Record::Kind::VEC3, Record::Apply::ROTATION, eulerTo, 0, duration);
}
TweenHandle rotateZ(Object* target, float degreesTo, double duration) {
    if (target == nullptr) return {};
    // The x and y end angles are taken now, but the start angles only once the tween starts. If x
    // or y changes during a delay, the tween brings it back to its value at this call.
    Vec3 e = target->localEulerAngles();
    e.z = degreesTo;
    return rotate(target, e, duration);
}
TweenHandle alpha(Object* target, float to, double duration) {
    // The cast of a null target also gives null, so this one check covers both a missing target
    // and one of the wrong type.
    if (dynamic_cast<AlphaTarget*>(target) == nullptr) {
        Log::error("alpha tween on '{}', which has no alpha", target != nullptr ? target->name() : "null");
        return {};
    }
    return transformTween(target, Record::Kind::FLOAT, Record::Apply::ALPHA, {}, to, duration);
}
TweenHandle color(Object* target, Color to, double duration) {
    if (dynamic_cast<ColorTarget*>(target) == nullptr) {
        Log::error("colour tween on '{}', which has no colour", target != nullptr ? target->name() : "null");
        return {};
    }
    auto r = makeRecord(Record::Kind::COLOR, Record::Apply::COLOR, duration);
    r->toC = to;
    r->captureFromAtStart = true;
    return start(target, std::move(r));
}

void cancel(Object* owner, bool callOnComplete) {
    if (World* w = worldFor(owner)) w->tweens().cancelOwner(owner, callOnComplete);
}
void cancel(TweenId id, bool callOnComplete) {
    // Ids are counted by each runner separately, so a bare id is looked up in the main world only.
    // A tween in another world is cancelled through its handle or owner.
    if (World* w = World::main()) w->tweens().cancel(id, callOnComplete);
}
void cancelByName(const std::string& name) {
    if (World* w = World::main()) w->tweens().cancelByName(name);
}
bool isTweening(Object* owner) {
    World* w = worldFor(owner);
    return w != nullptr && w->tweens().isTweening(owner);
}
std::size_t activeCount() {
    World* w = World::main();
    return w != nullptr ? w->tweens().activeCount() : 0;
}

}  // namespace Tween

namespace Timer {
// A timer is a value tween with no value callback: its duration is the wait and its completion is
// the call. Zero or negative seconds fire in the first update that runs it, not at once, and a
// timer whose owner is destroyed first never fires.
TweenHandle after(Object* owner, double seconds, std::function<void()> fn) {
    TweenHandle h = Tween::value(owner, 0.0f, 1.0f, seconds);
    h.setOnComplete(std::move(fn));
    return h;
}
}  // namespace Timer

}  // namespace engine
