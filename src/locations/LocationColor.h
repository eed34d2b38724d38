#pragma once

#include "engine/Json.h"
#include "engine/Math.h"

// A colour field of the location data. Authored as "#rrggbb", "#rrggbbaa", [r, g, b(, a)] or
// {"r":…, "g":…, "b":…, "a":…} with channels 0…1; written as the object form.
struct LocationColor {
    engine::Color value;
};

template <>
struct engine::JsonAdapter<LocationColor> {
    static engine::Json write(const LocationColor& color);
    static bool read(const engine::Json& json, LocationColor& color, std::string& error);
};
