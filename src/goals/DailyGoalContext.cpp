#include "goals/DailyGoalContext.h"

#include "app/MainGame.h"
#include "locations/LocationContextExtensions.h"
#include "util/Utils.h"

#include <string_view>

namespace {

std::string replaceAll(const std::string& text, std::string_view what, const std::string& with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

DailyGoalContext::DailyGoalContext(std::string uniqueID, std::string trait, int progressToComplete,
                                   ObjectiveIndex objectiveIndex, Location location)
    : _objectiveIndex(objectiveIndex), _location(location) {
    _uniqueID = std::move(uniqueID);
    _trait = std::move(trait);
    _progressToComplete = progressToComplete;
}

DailyGoalContext DailyGoalContext::fromDefinition(const DailyGoalContext& definition) {
    DailyGoalContext copy = definition;
    copy._currentProgress = 0;
    copy._complete = false;
    copy._requirement = 0;
    return copy;
}

DailyGoalContext DailyGoalContext::fromSave(const DailyGoalSaveContext& save) {
    if (const velmora::system::MainGame* game = velmora::system::MainGame::instance()) {
        for (const DailyGoalContext* definition : game->allDailyGoals()) {
            if (definition->uniqueID() != save.uniqueID()) continue;
            DailyGoalContext goal = fromDefinition(*definition);
            goal._currentProgress = save.currentProgress();
            goal._complete = save.complete();
            return goal;
        }
    }
    return DailyGoalContext();
}

DailyGoalContext::DailyGoalState DailyGoalContext::state() const {
    if (_complete) return DailyGoalState::COMPLETE;
    if (_currentProgress < _progressToComplete) return DailyGoalState::IN_PROGRESS;
    return DailyGoalState::WAITING_FOR_COLLECTION;
}

std::string DailyGoalContext::fullDescriptionTotal() const {
    std::string text = replaceAll(_description, "{x}", std::to_string(_progressToComplete));
    text = replaceAll(text, "times", Utils::pluralize("time", _progressToComplete));
    text = replaceAll(text, "{y}", std::to_string(_requirement));
    if (_location != Location::NONE) {
        text = "<color=yellow>" + LocationContextExtensions::getDisplayName(_location) + ":</color> " + text;
    }
    return text;
}

void DailyGoalContext::increment(int amount) {
    _currentProgress += amount;
}

DailyGoalSaveContext DailyGoalContext::toSave() const {
    return DailyGoalSaveContext{_uniqueID, _currentProgress, _complete ? 1 : 0};
}
