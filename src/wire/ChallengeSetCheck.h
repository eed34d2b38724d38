#pragma once

#include "wire/Json.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wire {

// The display names of the game's locations, which a challenge's "targets" text must name.
extern const std::vector<std::string> kLocationDisplayNames;

// The one check of a challenge set that keno-server and keno-admin both run before a set is
// published: what it refuses would leave players with a challenge that can never be finished, paid
// or shown; what it warns about is legal but probably not what the operator meant.
struct ChallengeSetCheck {
    struct Options {
        // Unix milliseconds; a window that ended before this is warned about.
        std::int64_t nowMs = 0;
        // When set, a badge file name it does not know is warned about.
        std::function<bool(const std::string& fileName)> badgeExists;
        std::vector<std::string> locationDisplayNames = kLocationDisplayNames;
    };

    // "challenges[2] (spin100).goals: no goal for badge level 1"
    std::vector<std::string> problems;
    std::vector<std::string> warnings;

    bool ok() const { return problems.empty(); }

    // `challenges` is the set's "challenges" array.
    static ChallengeSetCheck run(const Json& challenges, const Options& options);
    // A badge file name: [A-Za-z0-9._-], 1 to 128 characters, not "." or "..".
    static bool isBadgeFileName(const std::string& name);
    // The badge file a "badgeUrl" names ("" when none): itself, or the last segment of an http(s) URL.
    static std::string badgeFileOf(const std::string& badgeUrl);
};

}  // namespace wire
