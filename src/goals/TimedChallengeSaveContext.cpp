/*
 * Keeps the challenge list and the badge history together as one JSON text in the preferences.
 * load reads both back, and the two write paths, save and update, end in writePreference, which
 * writes the whole record each time. Challenges pass through readChallenges, which drops unusable
 * entries one by one so a bad one does not cost the rest.
 */
#include "goals/TimedChallengeSaveContext.h"

#include "engine/Log.h"
#include "engine/platform/Preferences.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>

bool TimedChallengeSaveContext::load() {
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr || !prefs->hasKey(PLAYER_PREF_KEY)) return false;
    std::string error;
    const std::optional<engine::Json> json = engine::parseJson(prefs->getString(PLAYER_PREF_KEY), &error);
    if (!json || !json->is_object()) {
        engine::Log::warn("TimedChallenge: the stored list does not read ({}); starting empty", error);
        // Still true, since the result tells whether the key exists and not whether its text could
        // be read. Both lists keep what they held.
        return true;
    }
    if (auto list = json->find("challenges"); list != json->end() && list->is_array()) {
        challenges = readChallenges(std::vector<engine::Json>(list->begin(), list->end()));
    }
    if (auto history = json->find("_localSavedProgressContexts"); history != json->end() && history->is_array()) {
        // Records are appended, whereas the challenge list above is replaced, so load expects an
        // empty history; a second call would add the same records again. Entries that do not read
        // are passed over without a log line.
        for (const engine::Json& entry : *history) {
            TimedChallengeProgressContext record;
            if (entry.is_object() && engine::fromJson(entry, record)) _localSavedProgressContexts.push_back(record);
        }
    }
    return true;
}

void TimedChallengeSaveContext::save() {
    velmora::data::UserInfo::instance()->save(false);
    writePreference();
}

void TimedChallengeSaveContext::writePreference() const {
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr) return;
    engine::Json json = engine::Json::object();
    json["challenges"] = engine::toJson(challenges);
    json["_localSavedProgressContexts"] = engine::toJson(_localSavedProgressContexts);
    prefs->setString(PLAYER_PREF_KEY, engine::dumpJson(json));
}

void TimedChallengeSaveContext::update(std::vector<TimedChallengeContext> list) {
    // Only the list changes; the badge history is written out again as it stands.
    challenges = std::move(list);
    save();
}

std::vector<TimedChallengeContext> TimedChallengeSaveContext::readChallenges(
    const std::vector<engine::Json>& objects, std::vector<std::string>* skipped) {
    std::vector<TimedChallengeContext> out;
    // Builds one line for both the log and the caller's optional list, such as "challenges[2]: not
    // an object; left out". The index is the position in the input, not in the result.
    auto skip = [&](std::size_t index, const std::string& why) {
        const std::string line = fmt::format("challenges[{}]: {}; left out", index, why);
        engine::Log::warn("TimedChallenge: {}", line);
        if (skipped != nullptr) skipped->push_back(line);
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].is_object()) {
            skip(i, "not an object");
            continue;
        }
        TimedChallengeContext challenge;
        std::string error;
        if (!engine::fromJson(objects[i], challenge, &error)) {
            skip(i, error);
            continue;
        }
        std::string why;
        // Stops at the first unusable goal, because one is enough to leave out the whole
        // challenge. A challenge with no goals passes this check.
        for (std::size_t g = 0; g < challenge.goals.size() && why.empty(); ++g) {
            const GoalContext& goal = challenge.goals[g];
            // A quantity of 0 or less could not be reached as a target, and progressPercentage
            // would report 0 for it until the record is complete.
            if (goal.Quantity() <= 0) why = fmt::format("goals[{}].quantity: must be above 0", g);
            else if (!goal.parsedMinBet())
                why = fmt::format("goals[{}].requirementValue: \"{}\" is not a whole number", g, goal.requirementValue);
        }
        if (!why.empty()) {
            skip(i, why);
            continue;
        }
        out.push_back(std::move(challenge));
    }
    return out;
}
