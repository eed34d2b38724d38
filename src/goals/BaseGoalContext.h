#pragma once

#include <string>

// What every goal has: a description template, an identity, the trait that advances it, progress
// and target. Progress is not capped and may pass the target.
class BaseGoalContext {
public:
    BaseGoalContext() = default;
    virtual ~BaseGoalContext() = default;
    BaseGoalContext(const BaseGoalContext&) = default;
    BaseGoalContext& operator=(const BaseGoalContext&) = default;

    const std::string& description() const { return _description; }
    const std::string& uniqueID() const { return _uniqueID; }
    const std::string& trait() const { return _trait; }
    bool complete() const { return _complete; }
    int currentProgress() const { return _currentProgress; }
    int progressToComplete() const { return _progressToComplete; }
    int requirement() const { return _requirement; }
    int showNotifEveryX() const { return _showNotifEveryX; }

    // Design-data setters (content loader, tests).
    void setDescription(std::string description) { _description = std::move(description); }
    void setUniqueID(std::string uniqueID) { _uniqueID = std::move(uniqueID); }
    void setTrait(std::string trait) { _trait = std::move(trait); }
    void setShowNotifEveryX(int every) { _showNotifEveryX = every; }

    // currentProgress / progressToComplete clamped to 0…1 (1 for a zero target).
    float progressPercentage() const;
    void rebalanceProgress(int newProgress) { _progressToComplete = newProgress; }
    void rebalanceRequirement(int newRequirement) { _requirement = newRequirement; }

    virtual std::string fullDescriptionTotal() const { return _description; }
    // Complete goals stay as they are; a zero target completes at once; otherwise progress grows and
    // the goal completes when it reaches the target.
    virtual void increment(int amount = 1);

    template <class V>
    void visitBaseFields(V& v) {
        v("_description", _description);
        v("_uniqueID", _uniqueID);
        v("_trait", _trait);
        v("_complete", _complete);
        v("_currentProgress", _currentProgress);
        v("_progressToComplete", _progressToComplete);
        v("_requirement", _requirement);
        v("_showNotifEveryX", _showNotifEveryX);
    }

protected:
    std::string _description;
    std::string _uniqueID;
    std::string _trait;
    bool _complete = false;
    int _currentProgress = 0;
    int _progressToComplete = 0;
    int _requirement = 0;
    int _showNotifEveryX = 0;
};
