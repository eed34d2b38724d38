#pragma once

#include "engine/Json.h"

#include <string>

// The saved form of one day's goal: its identity, progress, whether it was turned in and, for a
// location-slot goal bound when it was drawn, that location ("l"; 0 or missing = as its definition).
struct DailyGoalSaveContext {
    std::string i;
    int p = 0;
    int c = 0;
    int l = 0;

    const std::string& uniqueID() const { return i; }
    int currentProgress() const { return p; }
    bool complete() const { return c != 0; }
    int location() const { return l; }

    JSON_FIELDS(i, p, c, l)
};
