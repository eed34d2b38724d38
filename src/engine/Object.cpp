/*
 * Keeps the scene tree, the activity and destruction state of its nodes, and their rect geometry.
 * Parents own children through unique_ptr, while _parent and _world are plain back pointers that
 * attaching and moving must keep in step. Changes to the tree or to activity tell the World that
 * its active list is stale, then run the lifecycle callbacks. Destruction has two phases:
 * destroy() marks the subtree and queues it, and runDestroyCallbacks() later calls the hooks.
 * Geometry is not cached; sizes and matrices are worked out from the parent chain on each call.
 */
#include "engine/Object.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

Object::Object(std::string name) : _name(std::move(name)) {}

Object::~Object() {
    // Children go first so that they never see a half-destroyed parent.
    while (!_children.empty()) _children.pop_back();
}

const Time& Object::time() const {
    static const Time kNoTime{};
    return _world != nullptr ? _world->time() : kNoTime;
}

Object* Object::attachChild(std::unique_ptr<Object> child, int index) {
    if (!child) return nullptr;
    Object* raw = child.get();
    if (raw->_parent != nullptr) {
        Log::error("object '{}' is already attached to '{}'", raw->_name, raw->_parent->_name);
        return nullptr;
    }
    raw->_parent = this;
    if (index < 0 || index >= static_cast<int>(_children.size())) {
        _children.push_back(std::move(child));
    } else {
        _children.insert(_children.begin() + index, std::move(child));
    }
    // A child added to a destroyed parent is marked before it enters the world, so enterWorld()
    // skips its awake().
    if (_destroyed) raw->markDestroyed();
    // The active flag is settled before enterWorld(). The child has not awoken yet, so this fires
    // no onEnable(); enterWorld() calls it once, after awake().
    raw->refreshActiveInHierarchy(_activeInHierarchy);
    if (_world != nullptr) {
        _world->activeListChanged();
        raw->enterWorld(_world);
    }
    return raw;
}

// Detaches this object and hands its ownership to the caller. _world and the awoken and active
// flags stay as they are, which lets setParent() move an object without waking it again. Returns
// null for an object without a parent.
std::unique_ptr<Object> Object::release() {
    if (_parent == nullptr) return nullptr;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings.end()) return nullptr;
    std::unique_ptr<Object> self = std::move(*it);
    siblings.erase(it);
    _parent = nullptr;
    if (_world != nullptr) _world->activeListChanged();
    return self;
}

bool Object::setParent(Object* newParent, int index) {
    if (newParent == nullptr) return false;
    // Without an explicit index, a move to the current parent changes nothing; it does not send
    // the object to the end.
    if (newParent == _parent && index < 0) return true;
    if (newParent == this || newParent->isDescendantOf(this)) {
        Log::error("cannot move '{}' into its own subtree", _name);
        return false;
    }
    // A root has no parent whose unique_ptr release() could hand over.
    if (_parent == nullptr) {
        Log::error("cannot reparent the root object '{}'", _name);
        return false;
    }
    std::unique_ptr<Object> self = release();
    _parent = newParent;
    auto& dest = newParent->_children;
    // The index counts places after the object has been taken out. With children A, B, C under the
    // same parent, moving A to 1 gives B, A, C.
    if (index < 0 || index >= static_cast<int>(dest.size())) {
        dest.push_back(std::move(self));
    } else {
        dest.insert(dest.begin() + index, std::move(self));
    }
    refreshActiveInHierarchy(newParent->_activeInHierarchy);
    if (newParent->_world != nullptr) newParent->_world->activeListChanged();
    if (newParent->_world != nullptr && _world == nullptr) enterWorld(newParent->_world);
    return true;
}

int Object::siblingIndex() const {
    if (_parent == nullptr) return 0;
    const auto& s = _parent->_children;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

void Object::setSiblingIndex(int index) {
    if (_parent == nullptr) return;
    auto& s = _parent->_children;
    const int current = siblingIndex();
    index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (index == current) return;
    auto self = std::move(s[current]);
    s.erase(s.begin() + current);
    // index is the final position: moving A to 2 in A, B, C leaves B, C, which puts A at the end.
    s.insert(s.begin() + index, std::move(self));
    // Sibling order is update order.
    if (_world != nullptr) _world->activeListChanged();
}

void Object::setAsLastSibling() {
    if (_parent != nullptr) setSiblingIndex(static_cast<int>(_parent->_children.size()) - 1);
}

void Object::setAsFirstSibling() { setSiblingIndex(0); }

bool Object::isDescendantOf(const Object* ancestor) const {
    for (const Object* p = _parent; p != nullptr; p = p->_parent) {
        if (p == ancestor) return true;
    }
    return false;
}

// An empty path gives null rather than this object, and a trailing slash is ignored, so "a/" finds
// the same child as "a".
Object* Object::find(std::string_view path) const {
    const Object* node = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& c : node->_children) {
            if (c->_name == part) {
                next = c.get();
                break;
            }
        }
        if (next == nullptr) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node == this ? nullptr : const_cast<Object*>(node);
}

// Under an inactive parent this only records the flag; the callback comes once the ancestors are
// active too.
void Object::setActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    refreshActiveInHierarchy(_parent == nullptr ? true : _parent->_activeInHierarchy);
}

void Object::refreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    const bool changed = now != _activeInHierarchy;
    _activeInHierarchy = now;
    // Going inactive needs no new walk: the kept list skips inactive entries, and they are back in
    // their places when active again (which walks anew for whatever moved meanwhile).
    if (changed && now && _world != nullptr) _world->activeListChanged();
    // onEnable() runs before the children are visited and onDisable() after them, so a parent is
    // enabled before its children and disabled after them. Destroyed objects are skipped here
    // because runDestroyCallbacks() gives them their final onDisable().
    if (changed && _awoken && !_destroyed && now) onEnable();
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->refreshActiveInHierarchy(now);
    if (changed && _awoken && !_destroyed && !now) onDisable();
}

void Object::enterWorld(World* world) {
    _world = world;
    if (!_awoken && !_destroyed) {
        // Set before the call, so that entering again from inside awake() cannot run it twice.
        // awake() may also destroy the object, hence the second _destroyed check.
        _awoken = true;
        awake();
        if (_activeInHierarchy && !_destroyed) onEnable();
    }
    // Index loop: awake() may add children, which enter the world through attachChild already.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]->_world != world) _children[i]->enterWorld(world);
    }
}

void Object::destroy() {
    // markDestroyed() flags the whole subtree, so destroying a child of an already destroyed
    // object queues nothing more.
    if (_destroyed) return;
    markDestroyed();
    if (_world != nullptr) {
        _world->activeListChanged();
        _world->queueDestroy(this);
    }
}

void Object::markDestroyed() {
    _destroyed = true;
    // Dropping the token makes Refs read null now, although the object itself stays in memory
    // until the frame ends.
    _token.reset();
    for (auto& c : _children) c->markDestroyed();
}

// Runs children first. The flag keeps the hooks to one run when an object is reached twice, for
// example if it was queued itself and then its parent was destroyed too. Objects that never awoke
// get neither hook.
void Object::runDestroyCallbacks() {
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->runDestroyCallbacks();
    if (_destroyCallbacksRun) return;
    _destroyCallbacksRun = true;
    if (_awoken) {
        if (_activeInHierarchy) onDisable();
        onDestroy();
    }
}

void Object::stretchToParent() {
    _anchorMin = {0, 0};
    _anchorMax = {1, 1};
    _size = {0, 0};
    _localPosition = {0, 0, _localPosition.z};
    _pivot = {0.5f, 0.5f};
}

// With a parent 400 wide, anchors 0.25 and 0.75 and a size of 20, the width is 0.5 * 400 + 20 =
// 220. Equal anchors cancel the parent's part and leave just the size.
Vec2 Object::rectSize() const {
    Vec2 s = _size;
    if (_parent != nullptr) {
        const Vec2 ps = _parent->rectSize();
        s.x += (_anchorMax.x - _anchorMin.x) * ps.x;
        s.y += (_anchorMax.y - _anchorMin.y) * ps.y;
    }
    return s;
}

Vec2 Object::rectMin() const {
    const Vec2 s = rectSize();
    return {-_pivot.x * s.x, -_pivot.y * s.y};
}

Affine Object::localMatrix() const {
    Vec2 anchorPoint{0, 0};
    if (_parent != nullptr) {
        const Vec2 ps = _parent->rectSize();
        const Vec2 pmin = _parent->rectMin();
        // Where the anchors differ, the pivot sits at the pivot fraction of the stretched span.
        const float ax = _anchorMin.x + (_anchorMax.x - _anchorMin.x) * _pivot.x;
        const float ay = _anchorMin.y + (_anchorMax.y - _anchorMin.y) * _pivot.y;
        // For a parent 400 wide with a centred pivot, pmin.x is -200; anchors 0.25 to 0.75 with
        // pivot 0 give ax = 0.25 and an anchor point of -100.
        anchorPoint = {pmin.x + ax * ps.x, pmin.y + ay * ps.y};
    }
    // The rightmost factor acts first: scale, then rotate about the pivot, then move into the
    // parent's frame.
    return Affine::translate(anchorPoint.x + _localPosition.x, anchorPoint.y + _localPosition.y) *
           Affine::rotateDegrees(_localEulerAngles.z) * Affine::scale(_localScale.x, _localScale.y);
}

Affine Object::localToWorld() const {
    Affine m = localMatrix();
    // Each ancestor multiplies from the left, because its transform applies after those below it.
    for (const Object* p = _parent; p != nullptr; p = p->_parent) m = p->localMatrix() * m;
    return m;
}

bool Object::worldToLocal(Vec2 world, Vec2& local) const {
    const Affine m = localToWorld();
    if (!m.invertible()) return false;
    local = m.inverse().apply(world);
    return true;
}

bool Object::containsWorldPoint(Vec2 world) const {
    Vec2 p;
    if (!worldToLocal(world, p)) return false;
    const Vec2 mn = rectMin();
    const Vec2 s = rectSize();
    // Edges count as inside, so a point on the border shared by two touching rects is in both.
    return p.x >= mn.x && p.x <= mn.x + s.x && p.y >= mn.y && p.y <= mn.y + s.y;
}

}  // namespace engine
