/*
 * Converts a colour to and from JSON. write produces an object with four channels, while read also
 * accepts a hex string or an array and passes each number through channel. read works on a local
 * colour and stores it only at the end, so failing input leaves the caller's colour unchanged and
 * puts the reason in error.
 */
#include "locations/LocationColor.h"

engine::Json engine::JsonAdapter<LocationColor>::write(const LocationColor& color) {
    engine::Json json = engine::Json::object();
    json["r"] = engine::detail::shortestFloat(color.value.r);
    json["g"] = engine::detail::shortestFloat(color.value.g);
    json["b"] = engine::detail::shortestFloat(color.value.b);
    json["a"] = engine::detail::shortestFloat(color.value.a);
    return json;
}

namespace {

bool channel(const engine::Json& json, float& out, std::string& error) {
    if (!json.is_number()) {
        error = "colour channel: expected a number, got " + engine::detail::describe(json);
        return false;
    }
    const double v = json.get<double>();
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // 0 and 1 are accepted; 255 is not.
    if (!(v >= 0.0 && v <= 1.0)) {
        error = "colour channel " + engine::detail::describe(json) + " is outside 0…1";
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

}  // namespace

bool engine::JsonAdapter<LocationColor>::read(const engine::Json& json, LocationColor& color,
                                              std::string& error) {
    // Starting from white supplies full alpha when none is given: [1, 0.5, 0] reads as 1, 0.5, 0
    // with alpha 1.
    engine::Color c = engine::Color::white();
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        if (!engine::Color::parseHex(text.c_str(), c)) {
            error = "\"" + text + "\" is not a colour (#rrggbb or #rrggbbaa)";
            return false;
        }
    } else if (json.is_array()) {
        if (json.size() != 3 && json.size() != 4) {
            error = "a colour array needs 3 or 4 channels, got " + std::to_string(json.size());
            return false;
        }
        // The pointers follow the array's channel order, and the size check above keeps the index
        // within these four.
        float* channels[] = {&c.r, &c.g, &c.b, &c.a};
        for (std::size_t i = 0; i < json.size(); ++i) {
            if (!channel(json[i], *channels[i], error)) return false;
        }
    } else if (json.is_object()) {
        const char* names[] = {"r", "g", "b", "a"};
        float* channels[] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            auto it = json.find(names[i]);
            if (it == json.end()) {
                // Only alpha, at index 3, may be absent. If \"a\" is present but not a number,
                // channel still rejects it.
                if (i == 3) continue;  // opaque unless said otherwise
                error = std::string("a colour object needs \"") + names[i] + "\"";
                return false;
            }
            if (!channel(*it, *channels[i], error)) return false;
        }
    } else {
        error = "expected a colour, got " + engine::detail::describe(json);
        return false;
    }
    color.value = c;
    return true;
}
