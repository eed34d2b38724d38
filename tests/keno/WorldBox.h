/*
 * Turns an object's local rect into an upright box on the canvas, so that layout tests can ask
 * whether two pieces overlap or one holds another.
 */
#pragma once

#include "engine/Object.h"

#include <algorithm>

// An object's rect on the canvas, for the table's layout tests (its pieces are upright).
struct WorldBox {
    float left, bottom, right, top;
    bool overlaps(const WorldBox& o) const {
        // Boxes that merely touch along an edge do not count as overlapping.
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    bool contains(const WorldBox& o) const {
        return o.left >= left - 0.5f && o.right <= right + 0.5f && o.bottom >= bottom - 0.5f &&
               o.top <= top + 0.5f;
    }
};

inline WorldBox worldBox(const engine::Object* o) {
    const engine::Vec2 min = o->rectMin(), size = o->rectSize();
    const engine::Affine m = o->localToWorld();
    // Two opposite corners are enough while the object is not tilted.
    const engine::Vec2 a = m.apply(min), b = m.apply({min.x + size.x, min.y + size.y});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
