#pragma once

#include "engine/Math.h"

namespace engine {

// Widgets whose opacity an alpha tween can drive.
class AlphaTarget {
public:
    virtual ~AlphaTarget() = default;
    virtual float alpha() const = 0;
    virtual void setAlpha(float alpha) = 0;
};

// Widgets whose colour a colour tween can drive.
class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color color() const = 0;
    virtual void setColor(Color color) = 0;
};

}  // namespace engine
