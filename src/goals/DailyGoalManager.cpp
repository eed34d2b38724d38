#include "goals/DailyGoalManager.h"

#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>

std::unique_ptr<DailyGoalManager> DailyGoalManager::_instance;

DailyGoalManager* DailyGoalManager::instance() {
    if (!_instance) _instance = std::make_unique<DailyGoalManager>();
    return _instance.get();
}

void DailyGoalManager::resetInstance() {
    _instance.reset();
}

void DailyGoalManager::load() {
    // Restoring the saved set and drawing new goals come with the daily-goals feature.
    _initialized = true;
    InitializedEvent.raise();
}

void DailyGoalManager::tryCompleteGoal(const std::string& trait, const LocationContext& location, int amount,
                                       int requirement) {
    tryCompleteGoal(trait, location.location(), amount, requirement);
}

void DailyGoalManager::tryCompleteGoal(const std::string& trait, Location location, int amount,
                                       int requirement) {
    if (!_initialized) return;
    // By index: a listener of the events below may look at (or replace) the set.
    for (std::size_t i = 0; i < _currentDailyGoals.size(); ++i) {
        DailyGoalContext& goal = _currentDailyGoals[i];
        if (goal.trait() != trait) continue;
        if (goal.location() != Location::NONE && goal.location() != location) continue;
        if (goal.complete() || goal.currentProgress() >= goal.progressToComplete()) continue;
        if (goal.requirement() > requirement) continue;
        goal.increment(amount);
        if (goal.autoCollect() && goal.currentProgress() >= goal.progressToComplete())
            claimCompleteDailyGoal(goal);
        if (i >= _currentDailyGoals.size()) break;
        if (!_currentDailyGoals[i].complete()) {
            DailyGoalIncrementedEvent.raise(_currentDailyGoals[i]);
            if (i < _currentDailyGoals.size() &&
                _currentDailyGoals[i].currentProgress() >= _currentDailyGoals[i].progressToComplete()) {
                DailyGoalClaimableEvent.raise(_currentDailyGoals[i]);
            }
        }
        saveDailyGoals();
    }
}

void DailyGoalManager::tryCompleteMatchedNumberGoal(int matchedNumber) {
    const int n = matchedNumber;
    if (n <= 40) tryCompleteGoal("range_low");
    if (n >= 41 && n <= 80) tryCompleteGoal("range_high");
    if (n >= 21 && n <= 60) tryCompleteGoal("range_mid");
    for (int first = 1; first <= 61; first += 10) {
        const int last = first + 19;
        if (n >= first && n <= last) tryCompleteGoal(fmt::format("range_{}-{}", first, last));
    }
}

void DailyGoalManager::claimCompleteDailyGoal(DailyGoalContext& goal) {
    goal.setComplete(true);
    DailyGoalCompletedEvent.raise(goal);
    saveDailyGoals();
}

int DailyGoalManager::completeDailyGoals() const {
    int count = 0;
    for (const DailyGoalContext& goal : _currentDailyGoals) count += goal.complete() ? 1 : 0;
    return count;
}

bool DailyGoalManager::hasClaimableReward() const {
    if (_currentDailyGoals.size() != NUM_DAILY_GOALS) return false;
    for (const DailyGoalContext& goal : _currentDailyGoals) {
        if (goal.canClaimReward()) return true;
    }
    return false;
}

DailyGoalContext* DailyGoalManager::getGoalByObjectiveIndex(DailyGoalContext::ObjectiveIndex index) {
    for (DailyGoalContext& goal : _currentDailyGoals) {
        if (goal.objectiveIndex() == index) return &goal;
    }
    return nullptr;
}

void DailyGoalManager::saveDailyGoals() {
    // A partial set (before load, or a broken draw) must never overwrite the saved one.
    if (_currentDailyGoals.size() != NUM_DAILY_GOALS) return;
    std::vector<DailyGoalSaveContext> saves;
    saves.reserve(_currentDailyGoals.size());
    for (const DailyGoalContext& goal : _currentDailyGoals) saves.push_back(goal.toSave());
    _context.setDailyGoalSaves(std::move(saves));
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    if (GoalManagerContext* saved = user->goalManagerContext()) {
        *saved = _context;
    } else {
        user->setGoalManagerContext(std::make_unique<GoalManagerContext>(_context));
    }
    user->save(false);
}
