#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Layouts ("prefabs") are built in code by builders registered under their asset path, e.g.
// "Prefabs/KenoGame". Art is referenced by path and resolved by the renderer, not here.
class Assets {
public:
    using Builder = std::function<std::unique_ptr<Object>()>;

    static Assets& instance();

    void registerPrefab(const std::string& path, Builder builder);
    void unregisterPrefab(const std::string& path);
    bool has(const std::string& path) const;
    std::vector<std::string> paths() const;

    // Builds the prefab and attaches it under `parent` (the scene root of the main world when null).
    // Unknown path: logged, nullptr.
    Object* instantiate(const std::string& path, Object* parent = nullptr);
    template <class T>
    T* instantiateAs(const std::string& path, Object* parent = nullptr) {
        return dynamic_cast<T*>(instantiate(path, parent));
    }
    // Builds without attaching (the caller attaches).
    std::unique_ptr<Object> build(const std::string& path);

    // Completes on the next frame of the main world with a builder for the prefab; an unknown path is
    // logged and the request dropped (the callback never runs).
    void loadAsync(const std::string& path, std::function<void(const Builder&)> onLoaded);
    // Raised when loadAsync is asked for a known path: a frame before the prefab is built, which is
    // time enough to start making its art.
    Event<const std::string&> LoadRequestedEvent;
    // Raises LoadRequestedEvent for a known path that will be built with instantiate in a moment (a
    // screen with a warning before it, such as a banner), so its art is started just the same.
    void announce(const std::string& path);

private:
    std::map<std::string, Builder> _prefabs;
};

}  // namespace engine
