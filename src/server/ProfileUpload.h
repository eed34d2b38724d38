#pragma once

#include "server/CanonicalJson.h"

#include <optional>
#include <string>
#include <string_view>

namespace server {

// A profile save's body read the quick way (CanonicalJson): what the save route needs of it, and the
// print to store. Absent when the body needs the full parse, to be stored or to be refused.
struct ProfileUpload {
    CanonicalJson::Document document;
    // "plays", the save's revision.
    long long revision = 0;
    bool carriesForcePush = false;
    bool hasForcePush = false;
    std::optional<long long> version;
    // The text of "claimedBroadcasts", empty when absent.
    std::string claimedBroadcasts;

    // Every known key holds its type; anything the quick reading cannot vouch for gives nullopt.
    static std::optional<ProfileUpload> read(std::string_view body, int maxDepth);

    // The document as stored: the server's loyalty start date, forcePush false when present. Equals
    // setting both in the parsed tree and printing it.
    std::string print(const std::string& loyaltyStartDate) const;
};

}  // namespace server
