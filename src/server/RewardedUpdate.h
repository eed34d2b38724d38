#pragma once

#include <optional>
#include <string>

namespace server {

class Storage;

// The reward for installing an offered update: a device whose saved profile moves from a version below
// a platform's rewarded-update rule to one at or above it is sent one broadcast of 100 coins, once per
// rule. The profile's own "rewarded_update" entry is left alone: the device copy is ahead of the
// server's and the merge would drop a server edit of it.
struct RewardedUpdate {
    static constexpr long long COINS = 100;
    static constexpr const char* MESSAGE = "Thanks for updating! Here are your 100 free coins.";

    // The "version" of a stored profile document; nothing when it has none or is unreadable.
    static std::optional<long long> versionOf(const std::string& documentJson);
    // Checks every platform's rule; returns how many rewards were queued.
    static int grant(Storage& storage, const std::string& device, std::optional<long long> before,
                     long long after);
};

}  // namespace server
