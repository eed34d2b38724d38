#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {

// A drawing surface for a subtree. A disabled canvas hides its subtree from drawing and from taps while
// leaving it active (its objects keep updating). Canvases that are not nested in another one, and
// nested ones that override sorting, are drawn in ascending sortingOrder; equal orders keep hierarchy
// order.
class Canvas : public Object {
public:
    static constexpr Vec2 kDefaultReferenceSize{2208, 1242};

    // Starts as a screen-sized surface: the reference size, anchored and pivoted at its bottom-left.
    explicit Canvas(std::string name = "Canvas");

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    int sortingOrder() const { return _sortingOrder; }
    void setSortingOrder(int order) { _sortingOrder = order; }
    // A nested canvas normally draws inline with its parent canvas; with this it sorts on its own.
    bool overrideSorting() const { return _overrideSorting; }
    void setOverrideSorting(bool value) { _overrideSorting = value; }
    // The layout size the screen is designed for; the host scales it into the window.
    Vec2 referenceSize() const { return _referenceSize; }
    // Also resizes the canvas to it.
    void setReferenceSize(Vec2 size);

    // True when this canvas is a sorting root (not nested, or overriding sorting).
    bool isSortingRoot() const;

private:
    bool _enabled = true;
    int _sortingOrder = 0;
    bool _overrideSorting = false;
    Vec2 _referenceSize = kDefaultReferenceSize;
};

// True when no Canvas on the way up from the object (itself included) is disabled.
bool canvasChainEnabled(const Object* object);

}  // namespace engine
