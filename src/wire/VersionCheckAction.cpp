/*
 * Maps a version-check action to its name and back. The reverse lookup compares against the
 * forward one, so each spelling is written once.
 */
#include "wire/VersionCheckAction.h"

namespace wire {

const char* toString(VersionCheckAction action) {
    switch (action) {
        case VersionCheckAction::UP_TO_DATE: return "UP_TO_DATE";
        case VersionCheckAction::RECOMMEND_UPDATE: return "RECOMMEND_UPDATE";
        case VersionCheckAction::OFFER_REWARDED_UPDATE: return "OFFER_REWARDED_UPDATE";
        case VersionCheckAction::FORCE_UPDATE: return "FORCE_UPDATE";
    }
    return "UNKNOWN";
}

std::optional<VersionCheckAction> versionCheckActionFromName(std::string_view name) {
    // The values are listed by hand: a new enumerator needs an entry here as well as a case above.
    for (VersionCheckAction action :
         {VersionCheckAction::UP_TO_DATE, VersionCheckAction::RECOMMEND_UPDATE,
          VersionCheckAction::OFFER_REWARDED_UPDATE, VersionCheckAction::FORCE_UPDATE}) {
        if (name == toString(action)) return action;
    }
    return std::nullopt;
}

}  // namespace wire
