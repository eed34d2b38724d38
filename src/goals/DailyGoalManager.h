#pragma once

#include "engine/Event.h"
#include "goals/DailyGoalContext.h"
#include "goals/GoalManagerContext.h"
#include "locations/Location.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LocationContext;

// The day's twenty daily goals. Play reports traits ("spin", "earn", …) through tryCompleteGoal;
// reports are ignored until load() has run. Creates itself on first use.
//
// For now load() only marks the manager initialised with an empty set (drawing and restoring the
// twenty goals come with the daily-goals feature), so reports after load advance nothing yet.
class DailyGoalManager {
public:
    static constexpr int NUM_DAILY_GOALS = 20;

    using OnInitialized = std::function<void()>;
    using OnDailyGoalIncremented = std::function<void(DailyGoalContext& goal)>;
    using OnDailyGoalGenerated = std::function<void(DailyGoalContext& goal)>;
    using OnDailyGoalClaimable = std::function<void(DailyGoalContext& goal)>;
    using OnDailyGoalCompleted = std::function<void(DailyGoalContext& goal)>;
    using OnGoAction = std::function<void(DailyGoalContext::GoAction action)>;

    engine::Event<> InitializedEvent;
    engine::Event<DailyGoalContext&> DailyGoalIncrementedEvent;
    engine::Event<DailyGoalContext&> DailyGoalGeneratedEvent;
    engine::Event<DailyGoalContext&> DailyGoalClaimableEvent;
    engine::Event<DailyGoalContext&> DailyGoalCompletedEvent;
    engine::Event<DailyGoalContext::GoAction> GoActionEvent;

    static DailyGoalManager* instance();
    static void resetInstance();

    const GoalManagerContext& context() const { return _context; }
    const std::vector<DailyGoalContext>& dailyGoals() const { return _currentDailyGoals; }
    bool initialized() const { return _initialized; }

    // One pending action of the goals screen, asked for while a round was running; the goals screen
    // runs it at the table's daily-goals check, the table drops it on a big win or a bonus game.
    const std::function<void()>& queuedDailyGoalAction() const { return _queuedDailyGoalAction; }
    void setQueuedDailyGoalAction(std::function<void()> action) {
        _queuedDailyGoalAction = std::move(action);
    }
    bool hasQueuedDailyGoalAction() const { return static_cast<bool>(_queuedDailyGoalAction); }

    // Restores or draws the day's goals, marks the manager initialised and raises InitializedEvent.
    // Stub: marks it initialised with an empty set.
    void load();
    // Puts a ready set in place of the day's goals (debug menu, tests); changes nothing else.
    void setDailyGoals(std::vector<DailyGoalContext> goals) { _currentDailyGoals = std::move(goals); }

    // Reports a trait. Every goal of the day with that trait (exact), bound to no location or to
    // `location`, not yet at its target and whose requirement is at most `requirement` advances by
    // `amount`. Ignored until load() has run.
    void tryCompleteGoal(const std::string& trait, Location location = Location::NONE, int amount = 1,
                         int requirement = 0);
    void tryCompleteGoal(const std::string& trait, const LocationContext& location, int amount = 1,
                         int requirement = 0);
    // Reports the range traits of one matched board number (1…80).
    void tryCompleteMatchedNumberGoal(int matchedNumber);
    // Turns a goal in.
    void claimCompleteDailyGoal(DailyGoalContext& goal);
    void fireGoActionEvent(DailyGoalContext::GoAction goAction) { GoActionEvent.raise(goAction); }

    int completeDailyGoals() const;
    bool hasClaimableReward() const;
    DailyGoalContext* getGoalByObjectiveIndex(DailyGoalContext::ObjectiveIndex index);

private:
    void saveDailyGoals();

    GoalManagerContext _context;
    std::vector<DailyGoalContext> _currentDailyGoals;
    bool _initialized = false;
    std::function<void()> _queuedDailyGoalAction;

    static std::unique_ptr<DailyGoalManager> _instance;
};
