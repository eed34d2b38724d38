/*
 * Runs the base resizer, then widens each item by a screen scale that is never taken below 1. The
 * widths recorded by init() are the reference for each stretch, so repeated resizes do not
 * compound.
 */
#include "ui/StretchResizer.h"

#include "util/Utils.h"

#include <algorithm>

StretchResizer::StretchResizer(std::string name) : Resizer(std::move(name)) {}

void StretchResizer::awake() {
    init();
}

void StretchResizer::init() {
    for (ResizeItem& item : itemsToResize) {
        if (engine::Object* target = item.itemTransform.get()) item.startWidth = target->rectSize().x;
    }
    Resizer::init();
}

void StretchResizer::resize() {
    Resizer::resize();
    stretch();
}

void StretchResizer::stretch() {
    const float width = std::max(1.0f, Utils::scaleDeltaUnclamped());
    for (ResizeItem& item : itemsToResize) {
        engine::Object* target = item.itemTransform.get();
        if (target == nullptr) continue;
        // Adjusts the size so the actual width comes out right whether or not the anchors stretch.
        const float wanted = item.startWidth * width;
        // With stretching anchors, a size.x of -40 may lay out 600 wide; if 720 is wanted, size.x
        // becomes -40 + 120 = 80.
        const engine::Vec2 size = target->size();
        target->setSize(size.x + (wanted - target->rectSize().x), size.y);
    }
}
