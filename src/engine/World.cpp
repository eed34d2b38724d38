#include "engine/World.h"

#include "engine/Log.h"
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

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

void World::tick(double deltaSeconds) {
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;  // also rejects NaN
    _time.unscaledDeltaTime = deltaSeconds;
    _time.deltaTime = std::min(deltaSeconds, Time::kMaximumDeltaTime);
    _time.time += _time.deltaTime;

    _inFrame = true;
    runPosted();
    _input.beginFrame();

    // Objects created from here on wait for the next frame's walk.
    std::vector<Object*>& active = _activeScratch;
    active.clear();
    collectActive(_persistentRoot.get(), active);
    collectActive(_sceneRoot.get(), active);

    auto live = [](Object* o) { return o->_activeInHierarchy && !o->_destroyed; };
    for (Object* o : active) {
        if (!o->_started && live(o)) {
            o->_started = true;
            o->start();
        }
    }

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
