#pragma once

#include "engine/Object.h"
#include "engine/Ref.h"

// One object a Resizer scales, with how strongly it follows the screen's shape (design data).
struct ResizeItem {
    engine::Ref<engine::Object> itemTransform;
    float scalePercentage = 1;
    // The object's scale and layout width before any resizing.
    float startScaleMult = 1;
    float startWidth = 2208;

    ResizeItem() = default;
    explicit ResizeItem(engine::Object* item, float percentage = 1)
        : itemTransform(item != nullptr ? item->ref() : engine::Ref<engine::Object>()),
          scalePercentage(percentage) {}

    float StartScaleMult() const { return startScaleMult; }
    void setStartScaleMult(float value) { startScaleMult = value; }
    float StartWidth() const { return startWidth; }
    void setStartWidth(float value) { startWidth = value; }
};
