/*
 * Converts counter maps to and from the packed text the profile stores, and restores characters in
 * older user names. The writer escapes nothing and the reader splits on commas and colons even
 * inside quotes, so a trait survives the round trip only if it holds no comma, colon, quote or
 * brace. One bad piece fails the whole read.
 */
#include "profile/UserInfoExtensions.h"

#include <charconv>
#include <string>

namespace {

std::string_view trim(std::string_view text) {
    const char* spaces = " \t\r\n";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// from_chars accepts neither leading spaces nor a plus sign, so both go first; the end check then
// refuses trailing text. " +12 " gives 12, while "12x" and "2147483648" fail.
bool parseCount(std::string_view text, int& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::string UserInfoExtensions::toJsonString(const Counters& counters) {
    std::string text = "{";
    bool first = true;
    for (const auto& [trait, count] : counters) {
        if (!first) text += ',';
        first = false;
        text += '"';
        text += trait;
        text += "\":";
        text += std::to_string(count);
    }
    text += '}';
    return text;
}

std::optional<UserInfoExtensions::Counters> UserInfoExtensions::fromJsonString(std::string_view text) {
    std::string body;
    body.reserve(text.size());
    for (char c : text) {
        if (c != '{' && c != '}') body += c;
    }
    Counters counters;
    // A view into `body`, which must stay unchanged while the loop runs.
    std::string_view rest = body;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        if (!piece.empty()) {
            const auto colon = piece.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            std::string trait;
            for (char c : piece.substr(0, colon)) {
                if (c != '"') trait += c;
            }
            std::string_view countText = piece.substr(colon + 1);
            // Only the text up to a further colon is the count, as older readers split it.
            countText = countText.substr(0, countText.find(':'));
            int count = 0;
            if (!parseCount(countText, count)) return std::nullopt;
            if (!counters.emplace(std::move(trait), count).second) return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Empty text and "{}" end here with an empty map, a successful read unlike nullopt.
    return counters;
}

std::size_t UserInfoExtensions::counterCount(std::string_view text) {
    const auto counters = fromJsonString(text);
    return counters ? counters->size() : 0;
}

std::string UserInfoExtensions::fromSafeUsernameString(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            const char replacement = next == 0xA9 ? '"' : next == 0x99 ? '{' : next == 0xAE ? '}' : '\0';
            if (replacement != '\0') {
                result += replacement;
                ++i;
                continue;
            }
        }
        result += name[i];
    }
    return result;
}
