/*
 * Decides which URLs may go to the system and keeps the process-wide AppInfo, falling back to a
 * desktop one built on first need. The installed pointer is atomic, so threads may read it while
 * it is replaced.
 */
#include "engine/platform/AppInfo.h"

#include "engine/platform/DesktopAppInfo.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace engine {

namespace {

std::atomic<AppInfo*> installedAppInfo{nullptr};

// Only text is lowered, so prefix must be lower case already.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Long enough for any store or support link; anything longer is not one of ours.
constexpr std::size_t kMaxUrlLength = 8192;

}  // namespace

bool AppInfo::isOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // The unsigned cast keeps bytes from 0x80 up, such as UTF-8, from comparing as negative
        // and being refused.
        return u <= 0x20 || u == 0x7f;
    });
    if (!clean) return false;
    for (std::string_view prefix : {"http://", "https://", "mailto:"}) {
        // A bare "mailto:" equals its prefix in length and is refused.
        if (startsWithIgnoreCase(url, prefix)) return url.size() > prefix.size();
    }
    return false;
}

AppInfo* AppInfo::instance() {
    if (AppInfo* info = installedAppInfo.load()) return info;
    static DesktopAppInfo fallback;
    return &fallback;
}

void AppInfo::setInstance(AppInfo* info) { installedAppInfo.store(info); }

}  // namespace engine
