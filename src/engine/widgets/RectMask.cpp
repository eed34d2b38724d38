/*
 * Keeps a count of existing masks and answers mask queries by climbing the parents, so a scene
 * without masks skips the climb.
 */
#include "engine/widgets/RectMask.h"

namespace engine {

int RectMask::_live = 0;

RectMask::RectMask(std::string name) : Object(std::move(name)) {
    addKind(OBJECT_KIND_RECT_MASK);
    ++_live;
}

RectMask::~RectMask() {
    --_live;
}

const RectMask* RectMask::enclosing(const Object& object) {
    if (_live <= 0) return nullptr;
    return object.findKindInParents<RectMask>(OBJECT_KIND_RECT_MASK);
}

// Steps outward from mask to mask, because a point inside the nearest one may still be cut off by
// an outer one.
bool RectMask::hides(const Object& object) {
    for (const RectMask* mask = enclosing(object); mask != nullptr; mask = enclosing(*mask)) {
        if (!mask->containsWorldPoint(object.worldPosition())) return true;
    }
    return false;
}

}  // namespace engine
