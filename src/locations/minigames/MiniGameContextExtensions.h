#pragma once

#include "locations/minigames/MiniGameContext.h"

#include <string>
#include <string_view>

class MiniGameContextExtensions {
public:
    // The game's asset identifier ("FrontierMiniGame" → FRONTIER); exact and case-sensitive, any
    // other text gives NONE.
    static MiniGameContext::MiniGame toMiniGame(std::string_view identifier);
    // The inverse: "" for NONE.
    static std::string toIdentifier(MiniGameContext::MiniGame miniGame);
};
