#pragma once

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Time.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class TweenRunner;

// Owns the scene and drives it. One frame, in order: posted closures → input → start() of new
// objects → fixed physics steps → update() → tweens and timers → deferred destroys → a requested
// scene load → frameCount++. Objects created during a frame get their first start/update in the next.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the game runs in (the most recently created one still alive).
    static World* main();

    // Root of the current scene; replaced by loadScene.
    Object* sceneRoot() const { return _sceneRoot.get(); }
    // Root of the objects that survive scene loads.
    Object* persistentRoot() const { return _persistentRoot.get(); }

    template <class T, class... A>
    T* instantiate(A&&... args) {
        return _sceneRoot->addChild<T>(std::forward<A>(args)...);
    }
    Object* add(std::unique_ptr<Object> object, Object* parent = nullptr);
    // Moves a scene object (and its subtree) under the persistent root.
    void dontDestroyOnLoad(Object* object);

    using SceneBuilder = std::function<void(World&)>;
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const { return _scenes.count(name) != 0; }
    // Replaces the scene at the end of the current frame: every scene object is destroyed, then the
    // builder runs. Returns false (and changes nothing) for an unknown scene.
    bool loadScene(const std::string& name);
    const std::string& sceneName() const { return _sceneName; }

    // Thread-safe: runs fn on the game thread at the start of the next frame.
    void post(std::function<void()> fn);
    std::function<void(std::function<void()>)> dispatcher();

    void tick(double deltaSeconds);
    // One frame in which only `root` and its subtree get start/physics/update; tweens, timers,
    // posted closures and deferred destroys run as in any frame. For tools that play one part of
    // the game (a bonus game) to its end while the rest of the scene only waits for it.
    void tickOnly(Object* root, double deltaSeconds);
    // Runs whole frames at `fps` until `seconds` of game time have passed.
    void advance(double seconds, double fps = 60.0);
    void advanceFrames(int frames, double fps = 60.0);

    void setApplicationPaused(bool paused);
    bool applicationPaused() const { return _paused; }
    // True while tick() runs; work created between frames starts in the next frame's phases.
    bool inFrame() const { return _inFrame; }

    const Time& time() const { return _time; }
    Input& input() { return _input; }
    TweenRunner& tweens() { return *_tweens; }
    const TweenRunner& tweens() const { return *_tweens; }

    // How often a frame had to walk the tree for its active objects (the list is kept otherwise).
    std::size_t activeListWalks() const { return _activeListWalks; }

    // Number of live objects in both roots (roots excluded).
    std::size_t objectCount() const;
    Object* findByName(std::string_view name) const;
    template <class T>
    T* findObjectOfType() const {
        if (auto* hit = _persistentRoot->findInChildren<T>()) return hit;
        return _sceneRoot->findInChildren<T>();
    }

private:
    friend class Object;

    void queueDestroy(Object* object);
    void flushDestroys();
    // The active objects of a frame in walk order, kept between frames until the tree or an active
    // flag changes (walking thousands of nodes every frame was most of a headless frame). Entries may
    // be destroyed or deactivated since the walk, so every use checks them; freed ones never remain,
    // because a destroy marks the list stale before the end of the frame frees anything.
    struct ActiveList {
        Object* root = nullptr;  // null: both roots
        std::vector<Object*> objects;  // those with an update() or physicsStep() of their own
        // Those of `objects` not yet started at the walk, in the same order.
        std::vector<Object*> awaitingStart;
        bool stale = true;
    };

    void collectActive(Object* node, std::vector<Object*>& out);
    // Objects call this when the tree or an active flag changes: the next frame walks the tree anew.
    void activeListChanged() {
        _whole.stale = true;
        _subtree.stale = true;
    }
    void refresh(ActiveList& list, Object* root);
    void runFrame(double deltaSeconds, ActiveList& list);
    void runPosted();
    void applySceneLoad();

    std::unique_ptr<Object> _persistentRoot;
    std::unique_ptr<Object> _sceneRoot;
    std::unique_ptr<TweenRunner> _tweens;
    Time _time;
    Input _input;
    double _physicsAccumulator = 0;
    bool _paused = false;
    bool _inFrame = false;

    std::vector<Object*> _destroyQueue;
    ActiveList _whole;
    ActiveList _subtree;
    std::size_t _activeListWalks = 0;

    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;

    std::map<std::string, SceneBuilder> _scenes;
    std::string _sceneName;
    std::string _pendingScene;
    bool _tearingDown = false;
    World* _previousMain = nullptr;
};

}  // namespace engine
