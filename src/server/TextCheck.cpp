/*
 * Decides whether a request's text may go on to the database. Path segments and query names and
 * values must be valid UTF-8, and the body must hold no NUL, either raw or as a JSON escape.
 * storableText() does the plain scans first and has holdsNul() walk the parsed body only when the
 * escape's spelling occurs.
 */
#include "server/TextCheck.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

// Deeper than any route accepts: refused rather than walked.
constexpr int MAX_DEPTH = 1024;

bool holdsNul(const nlohmann::json& value, int depth = 0) {
    // Too deep counts as holding a NUL, which makes the caller refuse the body and bounds the
    // recursion.
    if (depth > MAX_DEPTH) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key().find('\0') != std::string::npos || holdsNul(it.value(), depth + 1)) return true;
        }
        return false;
    }
    if (value.is_array()) {
        for (const auto& item : value) {
            if (holdsNul(item, depth + 1)) return true;
        }
    }
    return false;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned min = 0;
        unsigned code = 0;
        // min is the smallest code point that needs this length, so overlong forms fail below: C0
        // 80 decodes to 0, less than 0x80.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // Tests the index of the last continuation byte, so a sequence cut off by the end is
        // refused before it is read.
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool storableText(const Request& request) {
    for (const std::string& segment : request.path) {
        if (!isValidUtf8(segment)) return false;
    }
    for (const auto& [name, value] : request.query) {
        if (!isValidUtf8(name) || !isValidUtf8(value)) return false;
    }
    if (request.body.find('\0') != std::string::npos) return false;
    // Only an escaped NUL can hide in valid JSON; the parse is paid only by bodies that spell one.
    if (request.body.find("\\u0000") == std::string::npos) return true;
    // The spelling alone proves nothing: after an escaped backslash, u0000 is plain text. With
    // false as the third argument, malformed input yields a discarded value instead of an
    // exception, and that passes this check.
    auto json = nlohmann::json::parse(request.body, nullptr, false);
    return json.is_discarded() || !holdsNul(json);
}

}  // namespace server
