#include "engine/World.h"

#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

namespace engine {

namespace {
World* gMainWorld = nullptr;

// Roots are plain objects that fill the reference canvas so children can anchor to them.
std::unique_ptr<Object> makeRoot(const char* name) {
    auto root = std::make_unique<Object>(name);
    root->setSize(2208, 1242);
    root->setPivot({0, 0});
    return root;
}

template <class T>
constexpr bool keepsEmptyFrameCalls = std::is_same_v<decltype(&T::update), void (Object::*)()> &&
                                      std::is_same_v<decltype(&T::physicsStep), void (Object::*)()>;

template <class... T>
bool exactlyOneOf(const std::type_info* type) {
    // A type that gains its own update() or physicsStep() drops out of the list by itself.
    return ((keepsEmptyFrameCalls<T> && type == &typeid(T)) || ...);
}

// Most of a scene is pictures, texts and groups, whose update() and physicsStep() are Object's empty
// ones: a frame need not visit them (they still get their start()). Exact types only, so a game class
// derived from one is always called; the identity of type_info objects is a sufficient test here (a
// miss only costs an empty call).
bool takesFrameCalls(const Object& o) {
    return !exactlyOneOf<Object, Image, Label, CanvasGroup, Canvas>(&typeid(o));
}

std::size_t countSubtree(const Object* o) {
    std::size_t n = 0;
    for (auto& c : o->children()) n += 1 + countSubtree(c.get());
    return n;
}
}  // namespace

World::World()
    : _persistentRoot(makeRoot("PersistentRoot")),
      _sceneRoot(makeRoot("SceneRoot")),
      _tweens(std::make_unique<TweenRunner>(this)) {
    _previousMain = gMainWorld;
    gMainWorld = this;
    _persistentRoot->refreshActiveInHierarchy(true);
    _sceneRoot->refreshActiveInHierarchy(true);
    _persistentRoot->enterWorld(this);
    _sceneRoot->enterWorld(this);
}

World::~World() {
    _tearingDown = true;
    _sceneRoot->destroy();
    _persistentRoot->destroy();
    flushDestroys();
    _sceneRoot->runDestroyCallbacks();
    _persistentRoot->runDestroyCallbacks();
    _tweens->clear();
    _sceneRoot.reset();
    _persistentRoot.reset();
    if (gMainWorld == this) gMainWorld = _previousMain;
}

World* World::main() { return gMainWorld; }

Object* World::add(std::unique_ptr<Object> object, Object* parent) {
    return (parent != nullptr ? parent : _sceneRoot.get())->attachChild(std::move(object));
}

void World::dontDestroyOnLoad(Object* object) {
    if (object == nullptr || object->isDescendantOf(_persistentRoot.get())) return;
    object->setParent(_persistentRoot.get());
}

void World::registerScene(const std::string& name, SceneBuilder builder) { _scenes[name] = std::move(builder); }

bool World::loadScene(const std::string& name) {
    if (_scenes.count(name) == 0) {
        Log::error("no scene named '{}'", name);
        return false;
    }
    _pendingScene = name;
    return true;
}

void World::post(std::function<void()> fn) {
    std::lock_guard lock(_postedMutex);
    _posted.push_back(std::move(fn));
}

std::function<void(std::function<void()>)> World::dispatcher() {
    return [this](std::function<void()> fn) { post(std::move(fn)); };
}

void World::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(_postedMutex);
        batch.swap(_posted);
    }
    for (auto& fn : batch) fn();
}

void World::collectActive(Object* node, std::vector<Object*>& out) {
    for (auto& c : node->_children) {
        Object* o = c.get();
        if (!o->_activeInHierarchy || o->_destroyed) continue;
        out.push_back(o);
        collectActive(o, out);
    }
}

void World::refresh(ActiveList& list, Object* root) {
    list.objects.clear();
    if (root == nullptr) {
        collectActive(_persistentRoot.get(), list.objects);
        collectActive(_sceneRoot.get(), list.objects);
    } else if (root->_activeInHierarchy && !root->_destroyed) {
        list.objects.push_back(root);
        collectActive(root, list.objects);
    }
    list.awaitingStart.clear();
    for (Object* o : list.objects) {
        if (!o->_started) list.awaitingStart.push_back(o);
    }
    list.objects.erase(std::remove_if(list.objects.begin(), list.objects.end(),
                                      [](const Object* o) { return !takesFrameCalls(*o); }),
                       list.objects.end());
    list.root = root;
    list.stale = false;
    ++_activeListWalks;
}

void World::tick(double deltaSeconds) { runFrame(deltaSeconds, _whole); }

void World::tickOnly(Object* root, double deltaSeconds) {
    if (root == nullptr) return;
    if (_subtree.root != root) _subtree.stale = true;
    _subtree.root = root;
    runFrame(deltaSeconds, _subtree);
}

void World::runFrame(double deltaSeconds, ActiveList& list) {
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;  // also rejects NaN
    _time.unscaledDeltaTime = deltaSeconds;
    _time.deltaTime = std::min(deltaSeconds, Time::kMaximumDeltaTime);
    _time.time += _time.deltaTime;

    _inFrame = true;
    runPosted();
    _input.beginFrame();

    // Objects created from here on wait for the next frame's walk.
    if (list.stale) refresh(list, list.root);
    const std::vector<Object*>& active = list.objects;

    auto live = [](Object* o) { return o->_activeInHierarchy && !o->_destroyed; };
    for (Object* o : list.awaitingStart) {
        if (!o->_started && live(o)) {
            o->_started = true;
            o->start();
        }
    }
    // One skipped here (deactivated by an earlier start) comes back through a fresh walk when it is
    // active again, since that change marks the list stale.
    list.awaitingStart.clear();

    _physicsAccumulator = std::min(_physicsAccumulator + _time.deltaTime, Time::kMaximumDeltaTime);
    // A tiny tolerance keeps 0.02 s frames from skipping steps to float round-off.
    while (_physicsAccumulator + 1e-9 >= _time.fixedDeltaTime) {
        _physicsAccumulator -= _time.fixedDeltaTime;
        for (Object* o : active) {
            if (o->_started && live(o)) o->physicsStep();
        }
    }
    if (_physicsAccumulator < 0) _physicsAccumulator = 0;

    for (Object* o : active) {
        if (o->_started && live(o)) o->update();
    }

    _tweens->update(_time.deltaTime);
    flushDestroys();
    applySceneLoad();
    ++_time.frameCount;
    _inFrame = false;
}

void World::advance(double seconds, double fps) {
    const int frames = static_cast<int>(std::llround(seconds * fps));
    advanceFrames(frames, fps);
}

void World::advanceFrames(int frames, double fps) {
    for (int i = 0; i < frames; ++i) tick(1.0 / fps);
}

void World::setApplicationPaused(bool paused) {
    _paused = paused;
    std::vector<Object*> all;
    collectActive(_persistentRoot.get(), all);
    collectActive(_sceneRoot.get(), all);
    for (Object* o : all) {
        if (o->_awoken && !o->_destroyed) o->onApplicationPause(paused);
    }
}

void World::queueDestroy(Object* object) { _destroyQueue.push_back(object); }

void World::flushDestroys() {
    // onDestroy may destroy more objects; keep going until the queue is empty.
    while (!_destroyQueue.empty()) {
        std::vector<Object*> batch;
        batch.swap(_destroyQueue);
        for (Object* o : batch) o->runDestroyCallbacks();
        for (Object* o : batch) {
            if (o == _sceneRoot.get() || o == _persistentRoot.get()) continue;
            // release() frees the object when the returned owner goes out of scope.
            std::unique_ptr<Object> owned = o->release();
        }
    }
}

void World::applySceneLoad() {
    if (_pendingScene.empty()) return;
    const std::string name = std::move(_pendingScene);
    _pendingScene.clear();
    for (auto& c : _sceneRoot->_children) c->destroy();
    flushDestroys();
    _sceneName = name;
    auto it = _scenes.find(name);
    if (it != _scenes.end()) it->second(*this);
}

std::size_t World::objectCount() const { return countSubtree(_persistentRoot.get()) + countSubtree(_sceneRoot.get()); }

Object* World::findByName(std::string_view name) const {
    std::vector<const Object*> stack{_persistentRoot.get(), _sceneRoot.get()};
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) {
            if ((*it)->name() == name) return it->get();
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

}  // namespace engine
