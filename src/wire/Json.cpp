#include "wire/Json.h"

#include <charconv>
#include <exception>

namespace wire {

namespace {

// Only the first few problems are spelled out; a long array of bad values would bury the first one.
constexpr int kMaxMessages = 8;

std::string withoutExceptionTag(const char* what) {
    std::string_view text(what);
    // nlohmann prefixes "[json.exception.parse_error.101] ", which means nothing to a reader of the log.
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// Brackets inside strings do not count; the parser itself judges whether the rest is well formed.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    if (nestsTooDeep(text)) {
        if (error) *error = fmt::format("the document nests deeper than {} levels", kMaxJsonDepth);
        return std::nullopt;
    }
    try {
        Json json = Json::parse(text.begin(), text.end());
        if (error) error->clear();
        return json;
    } catch (const std::exception& e) {
        if (error) *error = withoutExceptionTag(e.what());
    }
    return std::nullopt;
}

std::string dumpJson(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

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
