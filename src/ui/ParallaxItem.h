#pragma once

#include "engine/Object.h"
#include "engine/Ref.h"

// One background layer and the horizontal range it travels while the lobby scrolls (design data).
struct ParallaxItem {
    engine::Ref<engine::Object> rect;
    float minXPos = 0;
    float maxXPos = 0;

    ParallaxItem() = default;
    ParallaxItem(engine::Object* layer, float minX, float maxX)
        : rect(layer != nullptr ? layer->ref() : engine::Ref<engine::Object>()),
          minXPos(minX),
          maxXPos(maxX) {}
};
