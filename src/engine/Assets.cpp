/*
 * Keeps one process-wide table from asset path to builder function and turns a path into a new
 * object on request. instantiate resolves a parent, goes through build and gives the result to
 * that parent, while loadAsync posts a copy of the builder to the main world instead of building
 * anything itself. A path must be registered before it is used, and announce ignores an unknown
 * one without logging.
 */
#include "engine/Assets.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

Assets& Assets::instance() {
    static Assets assets;
    return assets;
}

// Registering a path again replaces its builder.
void Assets::registerPrefab(const std::string& path, Builder builder) { _prefabs[path] = std::move(builder); }

void Assets::unregisterPrefab(const std::string& path) { _prefabs.erase(path); }

bool Assets::has(const std::string& path) const { return _prefabs.count(path) != 0; }

std::vector<std::string> Assets::paths() const {
    std::vector<std::string> out;
    // The map is ordered, so the paths come out sorted.
    for (auto& [p, _] : _prefabs) out.push_back(p);
    return out;
}

std::unique_ptr<Object> Assets::build(const std::string& path) {
    auto it = _prefabs.find(path);
    if (it == _prefabs.end()) {
        Log::warn("no asset at '{}'", path);
        return nullptr;
    }
    auto object = it->second();
    if (!object) Log::warn("asset '{}' built nothing", path);
    return object;
}

Object* Assets::instantiate(const std::string& path, Object* parent) {
    // The parent is settled before building, so nothing is built when there is no world to hold
    // it.
    if (parent == nullptr) {
        World* w = World::main();
        if (w == nullptr) {
            Log::error("cannot instantiate '{}' with no world", path);
            return nullptr;
        }
        parent = w->sceneRoot();
    }
    auto object = build(path);
    if (!object) return nullptr;
    return parent->attachChild(std::move(object));
}

void Assets::loadAsync(const std::string& path, std::function<void(const Builder&)> onLoaded) {
    auto it = _prefabs.find(path);
    if (it == _prefabs.end()) {
        Log::warn("no asset at '{}'; load request dropped", path);
        return;
    }
    World* w = World::main();
    if (w == nullptr) {
        Log::error("cannot load '{}' with no world", path);
        return;
    }
    // Raised after both checks, so a dropped request raises nothing.
    LoadRequestedEvent.raise(path);
    // The builder is copied so a later re-registration cannot change what this request delivers.
    Builder builder = it->second;
    w->post([builder = std::move(builder), cb = std::move(onLoaded)] { cb(builder); });
}

void Assets::announce(const std::string& path) {
    if (_prefabs.count(path) != 0) LoadRequestedEvent.raise(path);
}

}  // namespace engine
