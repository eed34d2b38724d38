/*
 * Builds, advances, describes and saves daily goals. The day's goal starts as a copy of a design
 * definition; its save record holds just the id, progress, completion and bound room, and fromSave
 * looks the definition up again by id to supply the rest. Reaching the target only makes a goal
 * claimable: completion is a separate flag, set from outside through setComplete or restored from
 * a save.
 */
#include "goals/DailyGoalContext.h"

#include "app/MainGame.h"
#include "locations/LocationContextExtensions.h"
#include "util/Utils.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Copies the text between matches and puts the replacement in for each match. The search resumes
// after the match in the source text, so a replacement that itself contains the searched text is
// not expanded again. The searched text must not be empty, or the search would find the same
// position forever.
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
    // Copies everything first, so a new design field is carried over by itself; only the per-day
    // state is reset.
    DailyGoalContext copy = definition;
    copy._currentProgress = 0;
    copy._complete = false;
    copy._requirement = 0;
    return copy;
}

DailyGoalContext DailyGoalContext::fromSave(const DailyGoalSaveContext& save) {
    if (const velmora::system::MainGame* game = velmora::system::MainGame::instance()) {
        // The first definition with the saved id wins. Target, texts and slot come from it, so
        // changed design data also reaches goals already in progress.
        for (const DailyGoalContext* definition : game->allDailyGoals()) {
            if (definition->uniqueID() != save.uniqueID()) continue;
            DailyGoalContext goal = fromDefinition(*definition);
            // A damaged record never pays: negative progress reads as none.
            goal._currentProgress = std::max(0, save.currentProgress());
            goal._complete = save.complete();
            // A location-slot goal keeps the room it was bound to when it was drawn.
            if (goal._location == Location::NONE && save.location() != 0 && goal.isLocationSlot())
                goal._location = static_cast<Location>(save.location());
            return goal;
        }
    }
    return DailyGoalContext();
}

DailyGoalContext::DailyGoalState DailyGoalContext::state() const {
    // The flag is tested first, so a goal turned in at 10 of 10 stays COMPLETE even if its
    // definition now asks for 15. Without the flag, 9 of 10 is in progress and 10 of 10 waits for
    // collection.
    if (_complete) return DailyGoalState::COMPLETE;
    if (_currentProgress < _progressToComplete) return DailyGoalState::IN_PROGRESS;
    return DailyGoalState::WAITING_FOR_COLLECTION;
}

std::string DailyGoalContext::fullDescriptionTotal() const {
    // With a target of 1, "Win {x} times" becomes "Win 1 times" here and "Win 1 time" in the next
    // step.
    std::string text = replaceAll(_description, "{x}", std::to_string(_progressToComplete));
    text = replaceAll(text, "times", Utils::pluralize("time", _progressToComplete));
    text = replaceAll(text, "{y}", std::to_string(_requirement));
    if (_location != Location::NONE) {
        // Added after the replacements, so they cannot alter the room's name.
        text = "<color=yellow>" + LocationContextExtensions::getDisplayName(_location) + ":</color> " + text;
    }
    return text;
}

// Unlike the base version, this neither sets the complete flag nor stops once it is set: a goal
// with target 10 at 8 that gains 5 stands at 13 and waits to be turned in.
void DailyGoalContext::increment(int amount) {
    // Saturates: a long day of big payouts must not wrap an "earn" goal back below its target.
    const long long sum = static_cast<long long>(_currentProgress) + std::max(0, amount);
    _currentProgress = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
}

bool DailyGoalContext::isLocationSlot() const {
    const int slot = static_cast<int>(_objectiveIndex);
    // Relies on the five location slots having consecutive values, 10 to 14.
    return slot >= static_cast<int>(ObjectiveIndex::LOCATION_11) && slot <= static_cast<int>(ObjectiveIndex::LOCATION_15);
}

DailyGoalSaveContext DailyGoalContext::toSave() const {
    // Other slots save 0, which fromSave takes as no bound room, leaving the definition's location
    // in force.
    const int bound = isLocationSlot() ? static_cast<int>(_location) : 0;
    return DailyGoalSaveContext{_uniqueID, _currentProgress, _complete ? 1 : 0, bound};
}

const std::vector<std::string>& DailyGoalContext::traitVocabulary() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> traits = {
        "spin",        "power_up",    "play_highest_unlocked", "bet_max",     "bet_100",     "bet_1000",
        "win",         "earn",        "only_one",              "only_two",    "only_three",  "loser",
        "win_big",     "win_mega",    "red_ball",              "earn_power",  "bonus_game",  "match",
        "range_low",   "range_mid",   "range_high",            "range_1-20",  "range_11-30", "range_21-40",
        "range_31-50", "range_41-60", "range_51-70",           "range_61-80", "level_up",    "collect",
        "purchase"};
    return traits;
}

bool DailyGoalContext::isKnownTrait(const std::string& trait) {
    const std::vector<std::string>& traits = traitVocabulary();
    return std::find(traits.begin(), traits.end(), trait) != traits.end();
}

const char* toString(DailyGoalContext::ObjectiveIndex index) {
    // Indexed by the enum's value, so the names must keep the enum's order; a new slot needs both
    // a name here and a higher limit in the range check below.
    static constexpr const char* names[] = {
        "GENERAL_1",   "GENERAL_2",   "GENERAL_3",   "GENERAL_4",   "GENERAL_5",   "GENERAL_6",      "GENERAL_7",
        "GENERAL_8",   "GENERAL_9",   "GENERAL_10",  "LOCATION_11", "LOCATION_12", "LOCATION_13",    "LOCATION_14",
        "LOCATION_15", "STYLE_16",    "ROTATION_17", "PROGRESSION_18", "MONETIZATION_19", "ADVERTISEMENT_20"};
    const int i = static_cast<int>(index);
    return i >= 0 && i < 20 ? names[i] : "UNKNOWN";
}

const char* toString(DailyGoalContext::GoAction action) {
    // Follows the same rule: twelve names in enum order, matched by the limit of 12 below.
    static constexpr const char* names[] = {"NONE",        "PLAY_KENO",     "PLAY_POWER_UP",  "PLAY_HIGHEST_UNLOCKED",
                                            "PLAY_BET_MAX", "PLAY_BET_100",  "PLAY_BET_1000",  "PLAY_RANGE",
                                            "STORE_COINS", "STORE_POWERUPS", "WATCH_AD",       "LOBBY"};
    const int i = static_cast<int>(action);
    return i >= 0 && i < 12 ? names[i] : "UNKNOWN";
}

const char* toString(DailyGoalContext::DailyGoalState state) {
    switch (state) {
        case DailyGoalContext::DailyGoalState::IN_PROGRESS: return "IN_PROGRESS";
        case DailyGoalContext::DailyGoalState::WAITING_FOR_COLLECTION: return "WAITING_FOR_COLLECTION";
        case DailyGoalContext::DailyGoalState::COMPLETE: return "COMPLETE";
    }
    // Reached only by a value cast from outside the enum's three states.
    return "UNKNOWN";
}
