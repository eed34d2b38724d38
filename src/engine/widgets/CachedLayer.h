#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {

// Its subtree is drawn once into a picture of its own, which is then moved, turned, scaled and
// faded as a whole: a turning wheel of many slices costs one turned picture a frame instead of one
// per slice, and nothing is redrawn inside while only the layer itself moves. The picture is
// redrawn when anything inside changes. Descendants are cut off at the layer's rect, and a canvas
// with a sorting order of its own inside it is drawn in the layer all the same. A round picture
// turning costs only its disc: the corners of its turned square are not redrawn, and what lies
// under its opaque inside is not painted while the layer is fully opaque.
class CachedLayer : public Object {
public:
    explicit CachedLayer(std::string name = "CachedLayer");
    ~CachedLayer() override;

    // The nearest CachedLayer above `object` (itself excluded), or null.
    static const CachedLayer* enclosing(const Object& object);
    // Layers that exist anywhere: the renderer only looks for them when there are any.
    static int liveCount() { return _live; }

    // A layer that moves fast at times (a wheel spinning, its slices flying into place): while it,
    // or what is inside it, turns or grows by several pixels a frame, it is painted from the
    // nearest raster pixels, which the motion blurs anyway, at a fraction of the cost of filtering
    // them. Held still, it is filtered as ever.
    bool coarseWhileFast() const { return _coarseWhileFast; }
    void setCoarseWhileFast(bool coarse) { _coarseWhileFast = coarse; }

private:
    static int _live;
    bool _coarseWhileFast = false;
};

}  // namespace engine
