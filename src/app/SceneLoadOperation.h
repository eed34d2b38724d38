#pragma once

#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace velmora::system {

// A scene load whose activation can be held back, the way the loading screen needs it. The engine
// builds a scene in one go at the end of a frame, so "loading" here is the scene being known to the
// world; the switch itself waits until the holder allows it.
//
// progress(): 0 while loading, 0.9 once loaded and waiting for activation, 1 once the scene is in.
class SceneLoadOperation {
public:
    static constexpr float kLoadedProgress = 0.9f;

    // Starts in the current frame; the scene counts as loaded from the next frame on.
    SceneLoadOperation(engine::World& world, std::string sceneName);

    const std::string& sceneName() const { return _sceneName; }
    float progress() const;
    bool isLoaded() const { return _loaded; }
    // The new scene has replaced the old one.
    bool isDone() const { return _done; }

    bool allowSceneActivation() const { return _allowSceneActivation; }
    // Once allowed (and loaded) the scene replaces the current one at the end of the frame.
    void setAllowSceneActivation(bool allow);

    // Called once per frame by the holder.
    void update();

private:
    void tryActivate();

    engine::World& _world;
    std::string _sceneName;
    std::int64_t _startFrame = 0;
    std::int64_t _requestFrame = 0;
    bool _allowSceneActivation = false;
    bool _loaded = false;
    bool _requested = false;
    bool _done = false;
    bool _missingReported = false;
};

}  // namespace velmora::system
