#include "app/SceneLoadOperation.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace velmora::system {

SceneLoadOperation::SceneLoadOperation(engine::World& world, std::string sceneName)
    : _world(world), _sceneName(std::move(sceneName)), _startFrame(world.time().frameCount) {}

float SceneLoadOperation::progress() const {
    if (_done) return 1.0f;
    return _loaded ? kLoadedProgress : 0.0f;
}

void SceneLoadOperation::setAllowSceneActivation(bool allow) {
    _allowSceneActivation = allow;
    tryActivate();
}

void SceneLoadOperation::update() {
    const std::int64_t frame = _world.time().frameCount;
    if (!_loaded && frame > _startFrame) {
        if (_world.hasScene(_sceneName)) {
            _loaded = true;
        } else if (!_missingReported) {
            // Nothing can replace the loading screen; say so once instead of every frame.
            _missingReported = true;
            engine::Log::error("scene '{}' is not registered; the loading screen stays", _sceneName);
        }
    }
    // The scene is built at the end of the frame that asked for it.
    if (_requested && !_done && frame > _requestFrame) _done = true;
    tryActivate();
}

void SceneLoadOperation::tryActivate() {
    if (_requested || !_loaded || !_allowSceneActivation) return;
    _requested = _world.loadScene(_sceneName);
    _requestFrame = _world.time().frameCount;
}

}  // namespace velmora::system
