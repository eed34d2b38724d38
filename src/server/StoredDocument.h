#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Reads a JSON object the server stored (the text dump() wrote) without building it: a restore sends
// 3 KB of profile back with one flag set, and a save needs two small values of the copy it replaces;
// parsing and re-printing the whole document for that was most of what those requests cost.
//
// The scan follows strings (with their escapes), brackets and commas, so a key is only found at the
// top level and never inside a string or a nested value. Scalars are taken as they stand, not
// checked: the texts read here were checked and printed by the server itself. Keys are compared as
// written, escapes not decoded (dump() escapes nothing a key of ours contains).
namespace StoredDocument {

struct Field {
    std::string_view key;
    // The value's raw text is text.substr(valueBegin, valueEnd - valueBegin).
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// The top-level fields in order, or nullopt when the text is not one object whose strings and brackets
// all close (a cut or damaged row).
std::optional<std::vector<Field>> fields(std::string_view text);

// Calls `visit` with each top-level field in order until it returns false; what follows a stop is not
// looked at. False when the part walked is not a well-formed object (or, walked whole, the text is not
// one object).
bool visitFields(std::string_view text, const std::function<bool(const Field&)>& visit);

// The raw text of a top-level value ("false", "\"2026-01-02T03:04:05Z\"", "{...}"), or nullopt when
// the key is absent or the text is not an object.
std::optional<std::string_view> rawValue(std::string_view text, std::string_view key);

// The text with the top-level `key` set to the JSON text `value`: in place when present, otherwise
// added last, as ordered_json's operator[] does, so the result equals parse, set and dump. nullopt
// when the text is not an object.
std::optional<std::string> withField(std::string_view text, std::string_view key, std::string_view value);

// When the text starts with `key` holding true or false ({"forcePush":false,...), the text after that
// value (",..." or "}"); otherwise nullopt. A restore swaps the flag without walking the document. The
// rest is the server's own print of a checked object, as everywhere in this file.
std::optional<std::string_view> afterLeadingFlag(std::string_view text, std::string_view key);

}  // namespace StoredDocument

}  // namespace server
