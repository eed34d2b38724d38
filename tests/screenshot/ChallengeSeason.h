#pragma once

// The challenge screens only have something to show with a published season and a player who has
// played it: a keno-server on 127.0.0.1 port 0 with the e2e fixtures' badges and season, and a
// profile with progress pushed for the install before the game starts.

#include "e2e/E2EProcesses.h"

#include <filesystem>
#include <string>

namespace screenshot {

// Starts `server` with its files in `work`, publishes the season and pushes the profile for the
// install in `data`. False (with the reason in `error`) when any step fails.
bool prepareChallengeSeason(const std::filesystem::path& work, const std::filesystem::path& data,
                            const std::string& kenoProgram, e2e::ServerProcess& server, std::string& error);

}  // namespace screenshot
