#pragma once

#include "engine/Json.h"
#include "goals/DailyGoalSaveContext.h"

#include <vector>

// The daily-goal state carried in the profile (its "dailyGoalsStats" text is this record's JSON):
// the twenty goals in slot order, the expiry instant (Unix ms, whole) and the claimed meter tiers.
class GoalManagerContext {
public:
    const std::vector<DailyGoalSaveContext>& dailyGoalSaves() const { return _dgs; }
    std::vector<DailyGoalSaveContext>& dailyGoalSaves() { return _dgs; }
    double dailyTimestamp() const { return _dts; }
    int dailyRewardIndex() const { return _dri; }
    void setDailyGoalSaves(std::vector<DailyGoalSaveContext> saves) { _dgs = std::move(saves); }
    void setDailyTimestamp(double timestamp) { _dts = timestamp; }
    void setDailyRewardIndex(int index) { _dri = index; }

    JSON_FIELDS(_dgs, _dts, _dri)

private:
    std::vector<DailyGoalSaveContext> _dgs;
    double _dts = 0;
    int _dri = 0;
};
