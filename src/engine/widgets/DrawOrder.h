#pragma once

#include <vector>

namespace engine {

class Object;
class World;

// The order in which objects are drawn (and therefore stacked for taps): the scene root's tree, then
// the persistent root's, each in pre-order child order, regrouped so that canvases with a higher
// sortingOrder come later. Inactive, destroyed and disabled-canvas subtrees are left out. The renderer
// and the EventSystem both use it so that what is seen on top is what takes the tap.
class DrawOrder {
public:
    static std::vector<Object*> collect(const World& world);
    // The same for one subtree (its root included).
    static std::vector<Object*> collect(Object* root);
};

}  // namespace engine
