#pragma once

#include "app/GameContent.h"

#include <cstdint>
#include <string>

// The day's twenty goals a player of `level` would be given from `content`, drawn by the game's own
// DailyGoalManager (so sizes, bound rooms and bet goals are what the game does). Prints a table or,
// with json, one array of objects (slot, id, trait, target, requirement, location, description).
int printGoals(const GameContent& content, int level, std::uint64_t seed, bool json);
