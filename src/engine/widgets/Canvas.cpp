/*
 * Sizes a canvas to its reference size and answers sorting and visibility questions by walking up
 * the parents.
 */
#include "engine/widgets/Canvas.h"

namespace engine {

Canvas::Canvas(std::string name) : Object(std::move(name)) {
    // The kind checks below rely on this tag before they static_cast to Canvas.
    addKind(OBJECT_KIND_CANVAS);
    setAnchors({0, 0}, {0, 0});
    setPivot({0, 0});
    setSize(_referenceSize);
}

void Canvas::setReferenceSize(Vec2 size) {
    _referenceSize = size;
    setSize(size);
}

bool Canvas::isSortingRoot() const {
    return _overrideSorting || findKindInParents<Canvas>(OBJECT_KIND_CANVAS) == nullptr;
}

bool canvasChainEnabled(const Object* object) {
    for (const Object* o = object; o != nullptr; o = o->parent()) {
        if (o->isKind(OBJECT_KIND_CANVAS) && !static_cast<const Canvas*>(o)->enabled()) return false;
    }
    return true;
}

}  // namespace engine
