#include "engine/widgets/Canvas.h"

namespace engine {

Canvas::Canvas(std::string name) : Object(std::move(name)) {
    setAnchors({0, 0}, {0, 0});
    setPivot({0, 0});
    setSize(_referenceSize);
}

void Canvas::setReferenceSize(Vec2 size) {
    _referenceSize = size;
    setSize(size);
}

bool Canvas::isSortingRoot() const {
    return _overrideSorting || findInParents<Canvas>() == nullptr;
}

bool canvasChainEnabled(const Object* object) {
    for (const Object* o = object; o != nullptr; o = o->parent()) {
        if (const auto* canvas = dynamic_cast<const Canvas*>(o); canvas != nullptr && !canvas->enabled()) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
