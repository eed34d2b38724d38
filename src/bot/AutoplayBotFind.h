#pragma once

#include "engine/Object.h"
#include "engine/World.h"

#include <vector>

// The first active object of type T in the scene, the way the bot looks for a control. A second one
// on its way out (destroyed this frame) is skipped.
template <class T>
T* findActive(engine::World& world) {
    std::vector<engine::Object*> stack{world.sceneRoot(), world.persistentRoot()};
    while (!stack.empty()) {
        engine::Object* node = stack.back();
        stack.pop_back();
        for (const auto& child : node->children()) {
            if (!child->activeInHierarchy() || child->isDestroyed()) continue;
            if (auto* hit = dynamic_cast<T*>(child.get())) return hit;
            stack.push_back(child.get());
        }
    }
    return nullptr;
}
