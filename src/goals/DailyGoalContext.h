#pragma once

#include "goals/BaseGoalContext.h"
#include "goals/DailyGoalSaveContext.h"
#include "locations/Location.h"

#include <string>
#include <vector>

// One daily goal: a definition (design data) or the day's copy of one in its slot.
class DailyGoalContext : public BaseGoalContext {
public:
    // The twenty slots; the value is the slot number.
    enum class ObjectiveIndex : int {
        GENERAL_1 = 0,
        GENERAL_2 = 1,
        GENERAL_3 = 2,
        GENERAL_4 = 3,
        GENERAL_5 = 4,
        GENERAL_6 = 5,
        GENERAL_7 = 6,
        GENERAL_8 = 7,
        GENERAL_9 = 8,
        GENERAL_10 = 9,
        LOCATION_11 = 10,
        LOCATION_12 = 11,
        LOCATION_13 = 12,
        LOCATION_14 = 13,
        LOCATION_15 = 14,
        STYLE_16 = 15,
        ROTATION_17 = 16,
        PROGRESSION_18 = 17,
        MONETIZATION_19 = 18,
        ADVERTISEMENT_20 = 19,
    };
    enum class GoAction : int {
        NONE = 0,
        PLAY_KENO = 1,
        PLAY_POWER_UP = 2,
        PLAY_HIGHEST_UNLOCKED = 3,
        PLAY_BET_MAX = 4,
        PLAY_BET_100 = 5,
        PLAY_BET_1000 = 6,
        PLAY_RANGE = 7,
        STORE_COINS = 8,
        STORE_POWERUPS = 9,
        WATCH_AD = 10,
        LOBBY = 11,
    };
    enum class DailyGoalState : int {
        IN_PROGRESS = 0,
        WAITING_FOR_COLLECTION = 1,
        COMPLETE = 2,
    };

    DailyGoalContext() = default;
    DailyGoalContext(std::string uniqueID, std::string trait, int progressToComplete,
                     ObjectiveIndex objectiveIndex, Location location = Location::NONE);
    // The day's copy of a definition: progress 0, not complete, requirement 0 (only balancing sets it).
    static DailyGoalContext fromDefinition(const DailyGoalContext& definition);
    // A saved goal, completed from its definition in MainGame::allDailyGoals. Without a definition the
    // result has an empty uniqueID and nothing else set (the caller draws a new goal for the slot).
    static DailyGoalContext fromSave(const DailyGoalSaveContext& save);

    ObjectiveIndex objectiveIndex() const { return _objectiveIndex; }
    const std::string& iconSprite() const { return _iconSprite; }
    GoAction goAction() const { return _goAction; }
    Location location() const { return _location; }
    void setLocation(Location location) { _location = location; }
    const std::string& information() const { return _information; }
    bool autoCollect() const { return _autoCollect; }

    void setProgressToComplete(int target) { _progressToComplete = target; }
    void setObjectiveIndex(ObjectiveIndex index) { _objectiveIndex = index; }
    void setIconSprite(std::string sprite) { _iconSprite = std::move(sprite); }
    void setGoAction(GoAction action) { _goAction = action; }
    void setInformation(std::string information) { _information = std::move(information); }
    void setAutoCollect(bool autoCollect) { _autoCollect = autoCollect; }
    // Turns the goal in (DailyGoalManager::claimCompleteDailyGoal is the one caller).
    void setComplete(bool complete) { _complete = complete; }

    // Progress reached the target and the goal has not been turned in.
    bool canClaimReward() const { return _currentProgress >= _progressToComplete && !_complete; }
    DailyGoalState state() const;
    // The description with {x} → target, "times" → "time"/"times" by the target, {y} → requirement,
    // prefixed by the bound location's name in yellow.
    std::string fullDescriptionTotal() const override;
    // Progress grows by amount without a cap (saturating at the int range); turning in is left to DailyGoalManager (autoCollect).
    void increment(int amount = 1) override;
    // Slots LOCATION_11…LOCATION_15, whose unbound goals are bound to a room when drawn.
    bool isLocationSlot() const;
    bool Equals(const DailyGoalContext& other) const { return _uniqueID == other._uniqueID; }

    DailyGoalSaveContext toSave() const;

    template <class V>
    void visitFields(V& v) {
        visitBaseFields(v);
        v("_objectiveIndex", _objectiveIndex);
        v("_iconSprite", _iconSprite);
        v("_goAction", _goAction);
        v("_location", _location);
        v("_information", _information);
        v("_autoCollect", _autoCollect);
    }

    // Every trait play reports (a WATCH_AD goal may own one of its own).
    static const std::vector<std::string>& traitVocabulary();
    static bool isKnownTrait(const std::string& trait);

private:
    ObjectiveIndex _objectiveIndex = ObjectiveIndex::GENERAL_1;
    std::string _iconSprite;
    GoAction _goAction = GoAction::NONE;
    Location _location = Location::NONE;
    std::string _information;
    bool _autoCollect = false;
};

const char* toString(DailyGoalContext::ObjectiveIndex index);
const char* toString(DailyGoalContext::GoAction action);
const char* toString(DailyGoalContext::DailyGoalState state);
