/*
 * Converts between bonus games and their asset identifiers through one table, whose order must
 * match the enumeration values.
 */
#include "locations/minigames/MiniGameContextExtensions.h"

#include <array>

namespace {

// Asset identifiers, indexed by MiniGame value.
constexpr std::array<const char*, 9> kIdentifiers = {
    "",
    "SeaOfTreasuresMiniGame",
    "OldGroveMiniGame",
    "OmegaCentauriMiniGame",
    "TheLostCityMiniGame",
    "HrodijordMiniGame",
    "FrontierMiniGame",
    "CaravanMiniGame",
    "NeanderthalMiniGame",
};

}  // namespace

MiniGameContext::MiniGame MiniGameContextExtensions::toMiniGame(std::string_view identifier) {
    // Entry 0 belongs to NONE, so the search starts at 1. The index is the enumeration value: a
    // match at 6 gives FRONTIER.
    for (std::size_t i = 1; i < kIdentifiers.size(); ++i) {
        if (identifier == kIdentifiers[i]) return static_cast<MiniGameContext::MiniGame>(i);
    }
    return MiniGameContext::MiniGame::NONE;
}

std::string MiniGameContextExtensions::toIdentifier(MiniGameContext::MiniGame miniGame) {
    const int value = static_cast<int>(miniGame);
    // Values below 1 or above 8 never index the table.
    if (value <= 0 || value >= static_cast<int>(kIdentifiers.size())) return "";
    return kIdentifiers[static_cast<std::size_t>(value)];
}
