/*
 * Queues a coin reward when a save carries a device's version across a platform's rule. versionOf
 * reads a number out of a stored document; grant compares two such numbers with each rule and asks
 * Storage to record the reward. No state is kept here.
 */
#include "server/RewardedUpdate.h"

#include "server/Log.h"
#include "server/StoredDocument.h"
#include "server/storage/Storage.h"
#include "wire/Json.h"

namespace server {

std::optional<long long> RewardedUpdate::versionOf(const std::string& documentJson) {
    // Every save asks this of the copy it replaces; the one value is read without parsing the rest.
    std::optional<std::string_view> raw = StoredDocument::rawValue(documentJson, "version");
    if (!raw) return std::nullopt;
    std::optional<wire::Json> version = wire::parseJson(*raw);
    if (!version || !version->is_number_integer()) return std::nullopt;
    return version->get<long long>();
}

int RewardedUpdate::grant(Storage& storage, const std::string& device, std::optional<long long> before,
                          long long after) {
    if (!before || *before >= after) return 0;
    int granted = 0;
    for (const char* platform : {"android", "ios"}) {
        std::optional<VersionRules> rules = storage.getVersionRules(platform);
        if (!rules || !rules->rewardedBelow) continue;
        const long long rule = *rules->rewardedBelow;
        // With a rule of 130, a move from 120 to 135 qualifies and one from 130 to 135 does not;
        // Storage decides last and may refuse.
        if (*before < rule && after >= rule && storage.grantRewardedUpdate(device, rule, MESSAGE, COINS)) {
            Log::info("device {} updated past rewarded rule {}: 100 coins queued", device, rule);
            ++granted;
        }
    }
    return granted;
}

}  // namespace server
