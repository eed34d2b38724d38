#pragma once

#include "engine/Json.h"

#include <string>

// The saved form of one day's goal: its identity, progress and whether it was turned in.
struct DailyGoalSaveContext {
    std::string i;
    int p = 0;
    int c = 0;

    const std::string& uniqueID() const { return i; }
    int currentProgress() const { return p; }
    bool complete() const { return c != 0; }

    JSON_FIELDS(i, p, c)
};
