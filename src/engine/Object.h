#pragma once

#include "engine/Math.h"
#include "engine/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;
struct Time;

// Kinds the engine asks about on hot paths (every frame, every raycast), where a dynamic_cast up the
// parent chain would dominate the frame.
enum ObjectKind : unsigned {
    OBJECT_KIND_CANVAS = 1u << 0,
    OBJECT_KIND_CANVAS_GROUP = 1u << 1,
    OBJECT_KIND_IMAGE = 1u << 2,
    OBJECT_KIND_LABEL = 1u << 3,
    OBJECT_KIND_PARTICLE_EMITTER = 1u << 4,
    OBJECT_KIND_CACHED_LAYER = 1u << 5,
    OBJECT_KIND_RECT_MASK = 1u << 6,
};

// A scene node: it owns its children, has an active flag and a 2D rect transform, and receives the
// lifecycle calls of the World it lives in.
//
// Rect transform: the object's frame has its origin at its pivot. Its rect spans
// [-pivot * size, (1 - pivot) * size] in that frame. In the parent's frame the pivot sits at the anchor
// reference point plus localPosition; the anchor reference point is the point of the parent rect at
// the anchor (anchorMin == anchorMax), and where the anchors differ on an axis the object stretches
// with the parent on that axis and `size` is added to the stretched span (as offsets would).
// Coordinates are canvas pixels with y pointing up.
class Object {
public:
    explicit Object(std::string name = "Object");
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- identity and tree ------------------------------------------------------------------
    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    Object* parent() const { return _parent; }
    World* world() const { return _world; }
    const std::vector<std::unique_ptr<Object>>& children() const { return _children; }
    std::size_t childCount() const { return _children.size(); }
    Object* child(std::size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }

    // Constructs a child in place and attaches it as the last child.
    template <class T, class... A>
    T* addChild(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        attachChild(std::move(owned), -1);
        return raw;
    }
    // Takes ownership of an object built elsewhere (a prefab builder). index -1 appends.
    Object* attachChild(std::unique_ptr<Object> child, int index = -1);
    template <class T>
    T* attach(std::unique_ptr<T> child) {
        T* raw = child.get();
        attachChild(std::move(child), -1);
        return raw;
    }
    // Moves this object under another parent (which takes ownership). Not allowed into its own subtree.
    bool setParent(Object* newParent, int index = -1);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isDescendantOf(const Object* ancestor) const;

    // "a/b/c" walks child names from here; first match at each level.
    Object* find(std::string_view path) const;
    template <class T>
    T* findChild(std::string_view path) const {
        return dynamic_cast<T*>(find(path));
    }
    // Depth-first search of the subtree (self excluded) for the first object of that type.
    template <class T>
    T* findInChildren() const {
        for (auto& c : _children) {
            if (auto* hit = dynamic_cast<T*>(c.get())) return hit;
            if (auto* deeper = c->findInChildren<T>()) return deeper;
        }
        return nullptr;
    }
    // Nearest ancestor of that type (self excluded).
    template <class T>
    T* findInParents() const {
        for (Object* p = _parent; p != nullptr; p = p->_parent) {
            if (auto* hit = dynamic_cast<T*>(p)) return hit;
        }
        return nullptr;
    }
    // The same for a class that tags its objects with `kind`, without a dynamic_cast per parent.
    template <class T>
    T* findKindInParents(ObjectKind kind) const {
        for (Object* p = _parent; p != nullptr; p = p->_parent) {
            if (p->isKind(kind)) return static_cast<T*>(p);
        }
        return nullptr;
    }

    // --- activity and lifetime -------------------------------------------------------------
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void setActive(bool active);
    // Marks this object and its subtree for destruction at the end of the frame. Refs read null at
    // once; onDestroy() runs and the memory is released when the frame ends.
    void destroy();
    bool isDestroyed() const { return _destroyed; }
    bool hasAwoken() const { return _awoken; }
    bool hasStarted() const { return _started; }
    Ref<Object> ref() { return Ref<Object>(_token, this); }
    template <class T>
    Ref<T> refAs() {
        return Ref<T>(_token, dynamic_cast<T*>(this));
    }

    // --- rect transform ---------------------------------------------------------------------
    Vec3 localPosition() const { return _localPosition; }
    void setLocalPosition(Vec3 p) { _localPosition = p; }
    void setLocalPosition(float x, float y) { _localPosition = {x, y, _localPosition.z}; }
    Vec3 localScale() const { return _localScale; }
    void setLocalScale(Vec3 s) { _localScale = s; }
    void setLocalScale(float s) { _localScale = {s, s, s}; }
    // Euler angles in degrees; only z turns the 2D frame, x and y are kept for flips and animations.
    Vec3 localEulerAngles() const { return _localEulerAngles; }
    void setLocalEulerAngles(Vec3 e) { _localEulerAngles = e; }
    Vec2 size() const { return _size; }
    void setSize(Vec2 s) { _size = s; }
    void setSize(float w, float h) { _size = {w, h}; }
    Vec2 pivot() const { return _pivot; }
    void setPivot(Vec2 p) { _pivot = p; }
    Vec2 anchorMin() const { return _anchorMin; }
    Vec2 anchorMax() const { return _anchorMax; }
    void setAnchors(Vec2 min, Vec2 max) {
        _anchorMin = min;
        _anchorMax = max;
    }
    // Fills the parent rect exactly (anchors 0..1, no extra size).
    void stretchToParent();

    // Actual width and height after stretching with the parent.
    Vec2 rectSize() const;
    // Rect in the object's own frame: min corner and size.
    Vec2 rectMin() const;
    Affine localMatrix() const;
    Affine localToWorld() const;
    Vec2 worldPosition() const { return localToWorld().apply({0, 0}); }
    // Converts a point from canvas (world) space into this object's frame; false when degenerate.
    bool worldToLocal(Vec2 world, Vec2& local) const;
    bool containsWorldPoint(Vec2 world) const;

    // --- lifecycle (called by the World) ------------------------------------------------
    // awake: once, when the object enters a World. start: once, before its first update or physics
    // step while active. onEnable/onDisable: when activeInHierarchy changes (and after awake if active).
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void physicsStep() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Whether the pointer router considers this object a hit target (images and text with raycast on).
    virtual bool isRaycastTarget() const { return false; }

    // Frame time of the world this object lives in (a zero Time when it is not in one).
    const Time& time() const;

    bool isKind(ObjectKind kind) const { return (_kinds & kind) != 0; }

protected:
    void addKind(ObjectKind kind) { _kinds |= kind; }

private:
    friend class World;

    void enterWorld(World* world);
    void refreshActiveInHierarchy(bool parentActive);
    void markDestroyed();
    void runDestroyCallbacks();
    std::unique_ptr<Object> release();

    // What every frame's walks read (the flags, the parent chain, the rect) comes first, so that a
    // visit to an object usually touches one cache line.
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _awoken = false;
    bool _started = false;
    bool _destroyed = false;
    bool _destroyCallbacksRun = false;
    unsigned _kinds = 0;
    Object* _parent = nullptr;
    World* _world = nullptr;
    Vec2 _size{100, 100};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};

    Vec3 _localPosition{};
    Vec3 _localScale = Vec3::one();
    Vec3 _localEulerAngles{};
    std::vector<std::unique_ptr<Object>> _children;
    std::shared_ptr<int> _token = std::make_shared<int>(0);
    std::string _name;
};

}  // namespace engine
