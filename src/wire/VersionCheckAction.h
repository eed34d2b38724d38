#pragma once

#include <optional>
#include <string_view>

namespace wire {

// What the version check tells the player to do; sent as its int value.
enum class VersionCheckAction : int {
    UP_TO_DATE = 0,
    RECOMMEND_UPDATE = 1,
    OFFER_REWARDED_UPDATE = 2,
    FORCE_UPDATE = 3,
};

// "UP_TO_DATE"...; "UNKNOWN" for a value outside the enumeration.
const char* toString(VersionCheckAction action);
std::optional<VersionCheckAction> versionCheckActionFromName(std::string_view name);

}  // namespace wire
