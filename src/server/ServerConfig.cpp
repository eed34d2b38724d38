/*
 * Reads the start-up settings that need checking: the listen address, the data folder and the
 * admin token. Failures come back as a false or empty result, with a message in `error` where the
 * function takes one. defaultDatabaseUrl builds on defaultDataDirectory, so asking for the URL
 * also creates the folder. parseListenAddress and formatHostPort are counterparts that agree on
 * brackets around IPv6 hosts.
 */
#include "server/ServerConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace {

std::string_view trim(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool makeFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool parseListenAddress(std::string_view text, std::string& host, std::uint16_t& port) {
    std::string_view hostPart;
    std::string_view portPart;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:8787" the "]:" is found at 4, so the host is the 3 characters from 1 and the
        // port starts at 6.
        auto close = text.find("]:");
        if (close == std::string_view::npos) return false;
        hostPart = text.substr(1, close - 1);
        portPart = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return false;
        hostPart = text.substr(0, colon);
        portPart = text.substr(colon + 1);
        // Without brackets "::1:80" could be split in more than one way, so a second colon is
        // refused.
        if (hostPart.find(':') != std::string_view::npos) return false;
    }
    if (hostPart.empty() || portPart.empty()) return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
    // from_chars stops at the first non-digit, so the end check refuses "80x"; the outputs are
    // written only after every check has passed.
    if (ec != std::errc() || end != portPart.data() + portPart.size() || value > 65535) return false;
    host = std::string(hostPart);
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::string formatHostPort(const std::string& host, std::uint16_t port) {
    if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

std::string defaultDatabaseUrl(std::string& error) {
    const std::string folder = defaultDataDirectory(error);
    if (folder.empty()) return {};
    return "sqlite:" + (std::filesystem::path(folder) / "server.db").string();
}

std::string defaultDataDirectory(std::string& error) {
    std::filesystem::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (home && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        error = "neither XDG_DATA_HOME nor HOME is set; pass --db";
        return {};
    }
    std::filesystem::path folder = base / "velmora-keno";
    // Noted before creation so that only a new folder gets its mode set; one that exists keeps the
    // permissions it has.
    bool existed = std::filesystem::exists(folder);
    if (!makeFolder(folder, error)) return {};
    // Profiles and device secrets live there: nobody else needs to read it.
    if (!existed) ::chmod(folder.c_str(), 0700);
    return folder.string();
}

bool loadAdminToken(const std::string& file, std::string_view fromEnvironment, std::string& token,
                    std::string& error) {
    std::string text;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "cannot read the admin token file " + file + ": " + std::strerror(errno);
            return false;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        text = std::string(trim(contents.str()));
        // A named file has to hold a token, whereas an empty environment value is accepted and
        // leaves the token empty.
        if (text.empty()) {
            error = "the admin token file " + file + " is empty";
            return false;
        }
    } else {
        text = std::string(trim(fromEnvironment));
    }
    // Trimming removed only the outer whitespace, so a space or line break inside the token is
    // caught here. The message leaves the text out.
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E) {
            error = "the admin token holds spaces or characters an Authorization header cannot carry";
            return false;
        }
    }
    token = std::move(text);
    return true;
}

}  // namespace server
