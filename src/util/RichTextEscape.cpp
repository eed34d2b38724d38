/*
 * Copies text while breaking up the sequences a rich-text label would interpret.
 */
#include "util/RichTextEscape.h"

namespace {
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
}

std::string escapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The length test keeps a trailing backslash from reading past the end.
        if (text[i] == '<' || (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n'))
            out += kZeroWidthSpace;
    }
    return out;
}
