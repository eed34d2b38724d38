/*
 * Holds the out-of-line parts of a drawable picture: range limits for its alpha and fill amount, a
 * lookup of material floats with a fallback, and printable names for its fill methods.
 */
#include "engine/widgets/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

Image::Image(std::string name, std::string sprite) : Object(std::move(name)), _sprite(std::move(sprite)) {
    addKind(OBJECT_KIND_IMAGE);
}

void Image::setAlpha(float alpha) {
    // std::clamp would let NaN through, because comparisons with it are false, so NaN becomes 0
    // first.
    _color.a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void Image::setFillAmount(float amount) {
    _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

float Image::materialFloat(const std::string& name, float defaultValue) const {
    auto it = _materialFloats.find(name);
    return it != _materialFloats.end() ? it->second : defaultValue;
}

const char* toString(Image::FillMethod method) {
    switch (method) {
        case Image::FillMethod::NONE: return "NONE";
        case Image::FillMethod::HORIZONTAL: return "HORIZONTAL";
        case Image::FillMethod::VERTICAL: return "VERTICAL";
        case Image::FillMethod::RADIAL_360: return "RADIAL_360";
    }
    return "UNKNOWN";
}

}  // namespace engine
