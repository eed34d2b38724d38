#pragma once

#include "engine/Event.h"
#include "goals/DailyGoalContext.h"
#include "goals/DailyTierRewardContext.h"
#include "goals/GoalManagerContext.h"
#include "locations/Location.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LocationContext;

// The day's twenty daily goals. Play reports traits ("spin", "earn", …) through tryCompleteGoal;
// reports are ignored until load() has run. Creates itself on first use.
//
// The set lives until the next local midnight (dailyTimestamp); the root's physics step checks every
// 30th frame and draws a fresh set once it has passed. Every change is saved into the profile's
// goal state at once, so a kill leaves progress as of the last report. Listeners receive references
// into dailyGoals(): they must copy what they keep (slot + id), since a new draw replaces the goals.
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

    static constexpr const char* GENERATED_GOAL_LEVEL_KEY = "GeneratedGoalLevel";
    static constexpr int EXPIRY_CHECK_FRAMES = 30;
    static constexpr int MAX_REWARD_TIERS = 3;
    static constexpr int GOALS_PER_TIER = 5;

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
    // Restored goals are sized at the level they were drawn at; records whose definition is gone, in
    // another slot or bound to a room the game no longer has are redrawn.
    void load();
    // Re-reads the profile's goal state after it was replaced by a merge (keeps no stale copy that
    // the next save would write over the merged one).
    void reloadFromProfile();
    // A complete new set: stores the level under GENERATED_GOAL_LEVEL_KEY, draws the twenty slots,
    // expires at the next local midnight, empties the meter and saves.
    void generateDailyGoals();
    void regenerateDailyGoals() { generateDailyGoals(); }
    // The root's physics step: every EXPIRY_CHECK_FRAMES-th frame, once loaded, an expired set is
    // replaced and an expiry past the next midnight (the clock was set back) is pulled in.
    void physicsStep(std::int64_t frameCount);

    // Index into KenoGame::betAmounts the goal sizes use: level − 1 (or, restoring, the level the
    // set was drawn at), two lower at the levels whose new bet would make goals jump.
    int getBalancedLevel(bool restoring) const;
    void balanceEarningGoal(DailyGoalContext& goal, bool restoring) const;
    void balanceWinGoal(DailyGoalContext& goal, bool restoring) const;
    // Bet goals only from the level whose highest bet passes 100; replaces the pick with the slot's
    // bet_100 or bet_1000 definition. False: the pick must not be given.
    bool balanceBettingGoal(const std::vector<const DailyGoalContext*>& candidates,
                            const DailyGoalContext*& pick) const;

    void setTierRewards(DailyTierRewardContext tierOne, DailyTierRewardContext tierTwo) {
        _dailyGoalsTierOneReward = tierOne;
        _dailyGoalsTierTwoReward = tierTwo;
    }
    const DailyTierRewardContext& getDailyTierRewardContext(int tier) const {
        return tier == 1 ? _dailyGoalsTierOneReward : _dailyGoalsTierTwoReward;
    }
    // Records tier `index` (1…3) as claimed, logs "daily_goal_reward_tier" and saves.
    void claimDailyRewardTier(int index);
    // Tiers 1–2: records the tier and credits its reward in one forced save, but only when `tier` is
    // the next one (dailyRewardIndex + 1) and claimable; false (nothing credited) otherwise. A repeat
    // or a claim after a kill therefore never pays twice.
    bool creditDailyRewardTier(int tier, int coins, int powerups);
    int dailyRewardIndex() const { return _context.dailyRewardIndex(); }
    // Tier 3 is the bonus wheel: the goals screen marks the wheel it opens, and the wheel's reward
    // records the tier (recordMeterWheelTier) in the same save as its credit.
    void setMeterWheelPending(bool pending) { _meterWheelPending = pending; }
    // When the wheel came from the meter and tier 3 is claimable: records it into the profile without
    // saving (the caller's save carries it) and returns true. Clears the mark either way.
    bool recordMeterWheelTier();
    // What meter tiers have credited in this run (the autoplay summary's coin equation).
    long long creditedCoins() const { return _creditedCoins; }
    long long creditedPowerups() const { return _creditedPowerups; }
    bool hasClaimableMeterReward() const;
    // Tier that can be claimed now (dailyRewardIndex + 1), or 0.
    int claimableMeterTier() const { return hasClaimableMeterReward() ? dailyRewardIndex() + 1 : 0; }

    double nextDailyGoalsReset() const { return _context.dailyTimestamp(); }
    bool dailyGoalsExpired() const;
    // "5:07:09", "07:09", "2 days".
    std::string dailyGoalsTimer() const;
    static std::string timerText(std::int64_t spanMs);
    // The first instant after `nowMs` whose local date is the next day (the process time zone).
    static std::int64_t nextLocalMidnight(std::int64_t nowMs);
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
    // Calls onChange whenever what a goals badge shows may have changed (load, a new set, a goal
    // claimable or completed); the connections live in `into`, so they end with the badge.
    void watchBadgeChanges(std::vector<engine::ScopedConnection>& into, const std::function<void()>& onChange);
    // The day's goal with this slot and id, or null (a row or a queued action holding on to a goal
    // that a new draw replaced).
    DailyGoalContext* findGoal(DailyGoalContext::ObjectiveIndex slot, const std::string& uniqueID);
    DailyGoalContext* getGoalByObjectiveIndex(DailyGoalContext::ObjectiveIndex index);

    void saveDailyGoals();

private:
    void generateDailyGoal(int slot);
    void writeContextToProfile();
    bool restoreSlot(int slot, const DailyGoalSaveContext& save, DailyGoalContext& out) const;
    void pullInExpiry();

    GoalManagerContext _context;
    std::vector<DailyGoalContext> _currentDailyGoals;
    DailyTierRewardContext _dailyGoalsTierOneReward{10, 1};
    DailyTierRewardContext _dailyGoalsTierTwoReward{25, 2};
    bool _initialized = false;
    std::int64_t _lastExpiryCheck = -1;
    bool _meterWheelPending = false;
    long long _creditedCoins = 0;
    long long _creditedPowerups = 0;
    std::function<void()> _queuedDailyGoalAction;

    static std::unique_ptr<DailyGoalManager> _instance;
};
