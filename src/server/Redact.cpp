/*
 * Prepares text for logs and replies: one function masks passwords, the other escapes bytes.
 * Masking edits a copy in two passes, URL userinfo first and "password" keywords second, and each
 * search resumes at a position that stays valid after a replacement changes the length.
 */
#include "server/Redact.h"

#include <cctype>

namespace server {

namespace {

bool endsToken(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\0';
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower() is undefined for most negative values, which a plain char may hold, hence the
        // casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string redactConnectionStrings(std::string_view text) {
    std::string out(text);
    // URL userinfo: from "://" to the last "@" of the same token.
    for (std::size_t scheme = out.find("://"); scheme != std::string::npos;
         scheme = out.find("://", scheme + 3)) {
        std::size_t start = scheme + 3;
        std::size_t end = start;
        while (end < out.size() && !endsToken(out[end])) ++end;
        // Taking the last "@" masks a password that contains one: "://user:a@b@host" becomes
        // "://user:***@host".
        std::size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
        if (at == std::string::npos || at < start) continue;
        std::size_t colon = out.find(':', start);
        // A first colon after the "@" belongs to the host part, as in "://user@host:5432", so
        // there is no password to mask.
        if (colon == std::string::npos || colon > at) continue;
        out.replace(colon + 1, at - colon - 1, "***");
    }
    // "password=..." as a conninfo keyword or a URL query parameter.
    constexpr std::string_view key = "password";
    for (std::size_t i = 0; i + key.size() < out.size(); ++i) {
        if (!equalsIgnoreCase(std::string_view(out).substr(i, key.size()), key)) continue;
        std::size_t eq = i + key.size();
        while (eq < out.size() && out[eq] == ' ') ++eq;
        if (eq >= out.size() || out[eq] != '=') continue;
        std::size_t start = eq + 1;
        while (start < out.size() && out[start] == ' ') ++start;
        std::size_t end = start;
        if (end < out.size() && out[end] == '\'') {
            // Quoted conninfo value: up to the closing quote, backslash escapes allowed.
            ++end;
            while (end < out.size() && out[end] != '\'') end += out[end] == '\\' ? 2 : 1;
            // Steps over the closing quote. The clamp covers a value with no closing quote, or one
            // ending in a backslash, where `end` is already at or past the end of the text.
            end = std::min(end + 1, out.size());
        } else {
            while (end < out.size() && !endsToken(out[end]) && out[end] != '&') ++end;
        }
        out.replace(start, end - start, "***");
        // The loop's ++i then lands just after the three asterisks.
        i = start + 2;
    }
    return out;
}

std::string escapeForLog(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // The backslash is escaped too, so a typed \x0a comes out as \x5cx0a and cannot be taken
        // for a real line feed, which is written \x0a.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

}  // namespace server
