/*
 * Turns game text with tags such as <b>, <color=...> and <size=...> into Pango markup, or into the
 * bare text a reader sees. One scanner walks the text, keeps a stack of the tags still open and
 * writes nested, closed markup with all literal text escaped. A tag it does not recognise stays
 * visible as ordinary characters. The two public functions differ in what they have the scanner
 * write for a size tag; the plain one then strips the markup again, so both agree on what counts
 * as a tag.
 */
#include "engine/host/RichText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Works byte by byte: the five special characters are ASCII, so the bytes of a multi-byte UTF-8
// character pass through unchanged.
void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

struct NamedColor {
    const char* name;
    const char* hex;
};
// Names are looked up in lower case and replaced by their hex value, so this table alone decides
// which names exist and what shade each one means.
constexpr std::array<NamedColor, 12> kNamedColors{{
    {"white", "#ffffff"}, {"black", "#000000"}, {"red", "#ff0000"},    {"green", "#00ff00"},
    {"blue", "#0000ff"},  {"yellow", "#ffff00"}, {"orange", "#ffa500"}, {"purple", "#800080"},
    {"cyan", "#00ffff"},  {"magenta", "#ff00ff"}, {"grey", "#808080"},  {"gray", "#808080"},
}};

// The cast matters because isxdigit is undefined for negative char values. An empty string passes,
// so callers must check the length as well.
bool isHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Normalises a colour value to #rrggbb plus an optional alpha in percent; false when it is no colour.
bool parseColor(std::string_view v, std::string& rgb, int& alphaPercent) {
    // -1 means the colour carries no alpha, which differs from an explicit alpha of 0.
    alphaPercent = -1;
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string_view h = v.substr(1);
        if (!isHex(h)) return false;
        if (h.size() == 3) {
            // Each digit of the short form is doubled: #f80 becomes #ff8800.
            rgb = {'#', h[0], h[0], h[1], h[1], h[2], h[2]};
            return true;
        }
        if (h.size() == 6 || h.size() == 8) {
            rgb = "#" + std::string(h.substr(0, 6));
            if (h.size() == 8) {
                int a = 0;
                std::from_chars(h.data() + 6, h.data() + 8, a, 16);
                // Scales 0..255 to whole percent: #ff000080 has a = 128, which gives 50.
                alphaPercent = static_cast<int>(std::lround(a * 100.0 / 255.0));
            }
            return true;
        }
        return false;
    }
    std::string lower(v);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& n : kNamedColors) {
        if (lower == n.name) {
            rgb = n.hex;
            return true;
        }
    }
    return false;
}

// The whole string must be a number: "12px" fails because p stops before the end, and "inf" or
// "nan" parse but are turned away by isfinite.
bool parseNumber(std::string_view v, float& out) {
    if (v.empty()) return false;
    const char* end = v.data() + v.size();
    auto [p, ec] = std::from_chars(v.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

struct Open {
    std::string name;   // game tag name: color, size, b, s, sup, sub
    std::string close;  // markup that closes it
    float size = 0;     // the size in force inside a size tag
};

struct Tag {
    bool closing = false;
    std::string name;
    std::string value;
    bool hasValue = false;
};

// Reads "<name>", "<name=value>" or "</name>" starting at text[i] == '<'; returns its length or 0.
std::size_t readTag(std::string_view text, std::size_t i, Tag& tag) {
    const std::size_t end = text.find('>', i + 1);
    if (end == std::string_view::npos) return 0;
    std::string_view inner = text.substr(i + 1, end - i - 1);
    // A second '<' before the '>' means this one opens no tag: in "a < b <b>x</b>" the first stays
    // text and the scan still finds <b> later.
    if (inner.find('<') != std::string_view::npos || inner.empty()) return 0;
    tag = {};
    if (inner[0] == '/') {
        tag.closing = true;
        inner.remove_prefix(1);
    }
    // Splits at the first '='. The name is lowered so that <B> matches </b>; the value keeps its
    // case.
    const std::size_t eq = inner.find('=');
    std::string_view name = inner.substr(0, eq);
    if (name.empty()) return 0;
    tag.name.assign(name);
    std::transform(tag.name.begin(), tag.name.end(), tag.name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (eq != std::string_view::npos) {
        tag.hasValue = true;
        tag.value.assign(inner.substr(eq + 1));
    }
    return end - i + 1;
}

template <class Emit>
void convert(std::string_view text, float baseSize, std::string& out, Emit&& emitOpen) {
    std::vector<Open> open;
    // The innermost open size tag wins, and baseSize applies when there is none. Relative sizes
    // therefore build on the tag around them.
    auto currentSize = [&] { return open.empty() ? baseSize : [&] {
        for (auto it = open.rbegin(); it != open.rend(); ++it) if (it->name == "size") return it->size;
        return baseSize;
    }(); };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash followed by the letter n, as two characters in the text, becomes a real line
        // break; any other backslash is kept.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            i += 2;
            continue;
        }
        if (c != '<') {
            appendEscaped(out, text.substr(i, 1));
            ++i;
            continue;
        }
        Tag tag;
        const std::size_t len = readTag(text, i, tag);
        bool handled = false;
        if (len > 0 && tag.closing && !tag.hasValue) {
            // Close the innermost open tag of that name, and everything opened inside it.
            auto it = std::find_if(open.rbegin(), open.rend(), [&](const Open& o) { return o.name == tag.name; });
            if (it != open.rend()) {
                // The number of entries below the match. With b, color, size open, </color> gives
                // keep = 1, so size and then color are closed and b stays open.
                const std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
                while (open.size() > keep) {
                    out += open.back().close;
                    open.pop_back();
                }
                handled = true;
            }
        } else if (len > 0 && !tag.closing) {
            Open o;
            o.name = tag.name;
            std::string markup;
            if (tag.name == "b" && !tag.hasValue) {
                markup = "<b>", o.close = "</b>";
            } else if (tag.name == "s" && !tag.hasValue) {
                markup = "<s>", o.close = "</s>";
            } else if (tag.name == "sup" && !tag.hasValue) {
                markup = "<sup>", o.close = "</sup>";
            } else if (tag.name == "sub" && !tag.hasValue) {
                markup = "<sub>", o.close = "</sub>";
            } else if (tag.name == "color" && tag.hasValue) {
                std::string rgb;
                int alpha = -1;
                if (parseColor(tag.value, rgb, alpha)) {
                    // The alpha is raised to at least 1 percent, as Pango's alpha attribute starts
                    // above zero; #ff000000 is written as 1%.
                    markup = alpha >= 0 ? fmt::format("<span foreground=\"{}\" alpha=\"{}%\">", rgb, std::max(1, alpha))
                                        : fmt::format("<span foreground=\"{}\">", rgb);
                    o.close = "</span>";
                }
            } else if (tag.name == "size" && tag.hasValue) {
                float v = 0;
                std::string_view value = tag.value;
                const bool relative = !value.empty() && (value[0] == '+' || value[0] == '-');
                const bool negative = !value.empty() && value[0] == '-';
                // The sign is taken off first because from_chars accepts no leading '+', and
                // because a '-' here means a difference, not a negative size.
                if (relative) value.remove_prefix(1);
                if (parseNumber(value, v)) {
                    float size = relative ? currentSize() + (negative ? -v : v) : v;
                    // With 30 in force, +10 gives 40, while -50 would give -20 and is held at 1.
                    size = std::clamp(size, 1.0f, 1000.0f);
                    o.size = size;
                    markup = emitOpen(size);
                    o.close = "</span>";
                }
            }
            // Empty markup marks an unknown name or a bad value; nothing is pushed then, so its
            // closing tag finds no partner and shows as text too.
            if (!markup.empty()) {
                out += markup;
                open.push_back(std::move(o));
                handled = true;
            }
        }
        if (handled) {
            i += len;
        } else {
            // Only the '<' is consumed, so the rest is scanned as normal text: <foo> comes out as
            // &lt;foo&gt;.
            appendEscaped(out, "<");
            ++i;
        }
    }
    // Tags left open are closed innermost first, so "<b>x" still yields balanced markup.
    while (!open.empty()) {
        out += open.back().close;
        open.pop_back();
    }
}

}  // namespace

// For example, <size=+10> with a baseSize of 30 opens a span of size 40960, which is 40 × 1024.
std::string richTextToPangoMarkup(std::string_view text, float baseSize) {
    std::string out;
    out.reserve(text.size() + 16);
    convert(text, baseSize, out, [](float size) {
        // Pango's absolute size is in 1024ths of a point; the renderer maps 1 point to 1 canvas pixel.
        return fmt::format("<span size=\"{}\">", static_cast<long>(std::lround(size * 1024.0f)));
    });
    return out;
}

std::string richTextToPlain(std::string_view text) {
    std::string markup;
    // The 10 is arbitrary: sizes do not affect which tags are recognised, and the span written
    // here leaves them out.
    convert(text, 10, markup, [](float) { return std::string("<span>"); });
    // Strip the markup again and unescape: what is left is exactly the visible text.
    std::string out;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        // Literal '<' was escaped by the scanner, so one found here starts markup. The loop's ++i
        // then steps past the '>'.
        if (markup[i] == '<') {
            const std::size_t end = markup.find('>', i);
            i = end == std::string::npos ? markup.size() : end;
            continue;
        }
        if (markup[i] == '&') {
            const std::size_t end = markup.find(';', i);
            const std::string_view ent = std::string_view(markup).substr(i, end - i + 1);
            if (ent == "&amp;") out += '&';
            else if (ent == "&lt;") out += '<';
            else if (ent == "&gt;") out += '>';
            else if (ent == "&quot;") out += '"';
            else if (ent == "&#39;") out += '\'';
            i = end;
            continue;
        }
        out += markup[i];
    }
    return out;
}

}  // namespace engine
