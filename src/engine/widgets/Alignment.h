#pragma once

#include "engine/Math.h"

namespace engine {

// Where text sits in a label and where a layout group packs its children.
enum class Alignment : int {
    UPPER_LEFT = 0,
    UPPER_CENTER,
    UPPER_RIGHT,
    MIDDLE_LEFT,
    MIDDLE_CENTER,
    MIDDLE_RIGHT,
    LOWER_LEFT,
    LOWER_CENTER,
    LOWER_RIGHT,
};

const char* toString(Alignment alignment);
// x: 0 left, 0.5 centre, 1 right; y: 0 bottom, 0.5 middle, 1 top.
Vec2 alignmentFactors(Alignment alignment);

}  // namespace engine
