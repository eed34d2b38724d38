#include "engine/Json.h"

#include <exception>

namespace engine {

namespace {

// Only the first few problems are spelled out; a long array of bad values would bury the first one.
constexpr std::size_t kMaxMessages = 8;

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
            if (++depth > kJsonMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    if (nestsTooDeep(text)) {
        if (error) *error = "the document nests deeper than " + std::to_string(kJsonMaxDepth) + " levels";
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

std::string dumpJson(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

namespace detail {

void appendJsonString(std::string& out, std::string_view text) {
    // Plain ASCII is escaped here; anything else (UTF-8, and bytes that are not UTF-8 and get
    // replaced) is left to the library so that the text stays exactly what dumpJson writes.
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += dumpJson(Json(std::string(text)));
            return;
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
                    out += kHex[static_cast<unsigned char>(c) & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void ReadContext::fail(std::string_view message) {
    ++_errorCount;
    if (_messages.size() >= kMaxMessages) return;
    _messages.push_back(_path.empty() ? std::string(message) : _path + ": " + std::string(message));
}

void ReadContext::pushField(std::string_view name) {
    if (!_path.empty()) _path += '.';
    _path += name;
}

void ReadContext::pushIndex(std::size_t index) {
    _path += '[';
    _path += std::to_string(index);
    _path += ']';
}

void ReadContext::pushKey(std::string_view key) {
    _path += "[\"";
    _path += key;
    _path += "\"]";
}

std::string ReadContext::message() const {
    std::string text;
    for (const std::string& message : _messages) {
        if (!text.empty()) text += "; ";
        text += message;
    }
    if (_errorCount > _messages.size())
        text += "; and " + std::to_string(_errorCount - _messages.size()) + " more";
    return text;
}

std::string describe(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return json.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number " + json.dump();
        default:
            return "a binary value";
    }
}

Json shortestFloat(float value) {
    if (!std::isfinite(value)) return Json(static_cast<double>(value));
    // The double nearest the float's shortest decimal form, so 0.1f is written as 0.1 and reads back
    // as the same float.
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double wide = value;
    std::from_chars(text, written.ptr, wide);
    return Json(wide);
}

}  // namespace detail

}  // namespace engine
