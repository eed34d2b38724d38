/*
 * Implements the alpha limit of a text widget and the removal of rich-text tags from a string.
 * stripRichText walks the text once and asks tagLength at each "<" whether a complete known tag
 * starts there. If so the tag is skipped, with a newline left for a break; if not, the "<" is
 * copied like any other character.
 */
#include "engine/widgets/Label.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace engine {

Label::Label(std::string name, std::string text) : Object(std::move(name)), _text(std::move(text)) {
    addKind(OBJECT_KIND_LABEL);
}

void Label::setAlpha(float alpha) {
    _color.a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

namespace {

// Entries must be lowercase, because isTagName lowers the candidate before searching. A tag whose
// name is not listed stays in the stripped text.
constexpr std::array<std::string_view, 22> kTagNames = {
    "b",         "i",         "u",      "s",       "sup",         "sub",    "size", "color",
    "font",      "material",  "mark",   "alpha",   "align",       "br",     "nobr", "lowercase",
    "uppercase", "smallcaps", "cspace", "voffset", "line-height", "indent",
};

bool isTagName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kTagNames.begin(), kTagNames.end(), lower) != kTagNames.end();
}

// Length of a well-formed tag starting at text[0] == '<', or 0. Sets isBreak for <br>.
std::size_t tagLength(std::string_view text, bool& isBreak) {
    isBreak = false;
    std::size_t i = 1;
    const bool closing = i < text.size() && text[i] == '/';
    if (closing) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '-')) ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    if (name.empty() || !isTagName(name)) return 0;
    if (i < text.size() && text[i] == '=' && !closing) {
        const std::size_t valueStart = ++i;
        while (i < text.size() && text[i] != '>' && text[i] != '<') ++i;
        // An "=" needs a value, so "<size=>" is kept as text. The scan also stops at "<", so an
        // unclosed tag cannot swallow the one after it.
        if (i == valueStart) return 0;
    } else if (i < text.size() && text[i] == '/' && !closing) {
        ++i;  // <br/>
    }
    if (i >= text.size() || text[i] != '>') return 0;
    isBreak = !closing && (name == "br" || name == "BR");
    return i + 1;
}

}  // namespace

std::string Label::stripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            bool isBreak = false;
            if (const std::size_t n = tagLength(text.substr(i), isBreak); n > 0) {
                if (isBreak) out.push_back('\n');
                i += n;
                continue;
            }
        }
        // Moves on by a single byte, so "a<b>c<3" becomes "ac<3": the "<3" has no tag name.
        out.push_back(text[i++]);
    }
    return out;
}

}  // namespace engine
