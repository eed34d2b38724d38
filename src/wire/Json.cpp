#include "wire/Json.h"

#include <charconv>
#include <exception>

namespace wire {

namespace {
// Only the first few problems are spelled out; a long array of bad values would bury the first one.
constexpr int kMaxMessages = 8;
}  // namespace

namespace detail {

std::string describe(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return json.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number " + json.dump();
        default: return "a binary value";
    }
}

Json floatValue(float value) {
    if (!std::isfinite(value)) return Json(nullptr);
    // fmt prints the shortest text that reads back to the same float; read as a double it is the
    // number the player saw.
    const std::string text = fmt::format("{}", value);
    double out = value;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return Json(out);
}

void Errors::add(std::string_view path, std::string_view message) {
    if (++_count > kMaxMessages) return;
    if (!_text.empty()) _text += "; ";
    if (!path.empty()) {
        _text += path;
        _text += ": ";
    }
    _text += message;
}

}  // namespace detail

}  // namespace wire
