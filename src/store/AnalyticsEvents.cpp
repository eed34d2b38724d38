/*
 * Turns typed calls from the game into named events with text parameters and hands them to
 * AnalyticsManager, which passes them to its back ends. The catalogue in all() describes the same
 * events as data, and find() looks one up by name. Nothing here compares a call with the
 * catalogue, so a key changed in a function must be changed in its entry too, and the reverse.
 */
#include "store/AnalyticsEvents.h"

#include "store/AnalyticsManager.h"

#include <string>

namespace AnalyticsEvents {

namespace {

// Uses the manager's own conversion, so flags read the same wherever they are logged.
std::string flag(bool value) {
    return AnalyticsManager::flag(value);
}

// Plain decimal digits without grouping: 1000 becomes "1000".
std::string number(int value) {
    return std::to_string(value);
}

}  // namespace

const std::vector<Definition>& all() {
    // Built on the first call and kept for the rest of the run, so references to it and pointers
    // from find() stay valid. Entries that leave out the third value keep conversion false; FTD
    // alone sets it.
    static const std::vector<Definition> definitions = {
        {LOCATION_LOADED, {"location", "firstsession"}},
        {MAX_BET_PUSHED, {"bet"}},
        {USED_POWERUP, {"powerups", "location"}},
        {BET_1000, {}},
        {MINI_GAME_PLAYED, {"location", "level", "purchaser", "firstsession"}},
        {LEVEL_UP, {"level", "purchaser", "firstsession"}},
        {LEVEL_TEN, {"level", "purchaser", "firstsession"}},
        {LEVEL_TWENTY, {"level", "purchaser", "firstsession"}},
        {COLLECTED_BONUS, {"coins", "level"}},
        {ACHIEVEMENT_LEVEL_UP, {"achievement", "level", "location"}},
        {DAILY_GOAL_REWARD_TIER, {"tier"}},
        {DAILY_GOAL_GO, {"id", "trait", "location"}},
        {DAILY_GOALS_RESET, {"level"}},
        {CHALLENGE_COMPLETED, {"id", "name", "goal"}},
        {BONUS_WHEEL, {"reward", "amount"}},
        {PIGGY_CLICKED, {"coins", "level"}},
        {PIGGY_PURCHASE_ATTEMPT, {"coins", "level"}},
        {NOTIFICATION_RECEIVED, {}},
        {RATER_AWARDED, {"level"}},
        {RATER_IGNORED, {"level"}},
        {RATER_RATE_CLICKED, {"level"}},
        {FTD, {"FirstSession", "Level", "DaysFromStart"}, true},
    };
    return definitions;
}

const Definition* find(std::string_view name) {
    for (const Definition& definition : all()) {
        // Compares the text, not the pointers, and case counts: "levelup" does not find "LevelUp".
        if (name == definition.name) return &definition;
    }
    return nullptr;
}

void locationLoaded(const std::string& location, bool firstSession) {
    // For a location "Paris" in a first session this sends location "Paris" and firstsession
    // "True".
    AnalyticsManager::LogEvent(LOCATION_LOADED,
                               {{"location", location}, {"firstsession", flag(firstSession)}});
}

void maxBetPushed(int bet) {
    AnalyticsManager::LogEvent(MAX_BET_PUSHED, {{"bet", number(bet)}});
}

void usedPowerup(int powerups, const std::string& location) {
    AnalyticsManager::LogEvent(USED_POWERUP, {{"powerups", number(powerups)}, {"location", location}});
}

void bet1000() {
    // The overload without parameters passes nullopt on, so a back end can tell a bare event from
    // one with an empty set.
    AnalyticsManager::LogEvent(BET_1000);
}

void miniGamePlayed(const std::string& location, int level, bool purchaser, bool firstSession) {
    AnalyticsManager::LogEvent(MINI_GAME_PLAYED, {{"location", location},
                                                  {"level", number(level)},
                                                  {"purchaser", flag(purchaser)},
                                                  {"firstsession", flag(firstSession)}});
}

void levelUp(int level, bool purchaser, bool firstSession) {
    // Built once, so the milestone events carry exactly the values of the general one.
    const AnalyticsParameters parameters = {
        {"level", number(level)}, {"purchaser", flag(purchaser)}, {"firstsession", flag(firstSession)}};
    AnalyticsManager::LogEvent(LEVEL_UP, parameters);
    // Reaching level 10 sends LevelUp and then Level_Ten, both with level "10". The tests are for
    // equality, so a jump reported as 11 sends no milestone.
    if (level == 10) AnalyticsManager::LogEvent(LEVEL_TEN, parameters);
    if (level == 20) AnalyticsManager::LogEvent(LEVEL_TWENTY, parameters);
}

void collectedBonus(int coins, int level) {
    AnalyticsManager::LogEvent(COLLECTED_BONUS, {{"coins", number(coins)}, {"level", number(level)}});
}

void achievementLevelUp(const std::string& trait, const std::string& badge, const std::string& location) {
    // The key "level" carries the badge's name here, not a number as in the other events that use
    // it.
    AnalyticsManager::LogEvent(ACHIEVEMENT_LEVEL_UP,
                               {{"achievement", trait}, {"level", badge}, {"location", location}});
}

void dailyGoalRewardTier(int tier) {
    AnalyticsManager::LogEvent(DAILY_GOAL_REWARD_TIER, {{"tier", number(tier)}});
}

void dailyGoalGo(const std::string& id, const std::string& trait, const std::string& location) {
    AnalyticsManager::LogEvent(DAILY_GOAL_GO, {{"id", id}, {"trait", trait}, {"location", location}});
}

void dailyGoalsReset(int level) {
    AnalyticsManager::LogEvent(DAILY_GOALS_RESET, {{"level", number(level)}});
}

void challengeCompleted(const std::string& id, const std::string& name, const std::string& goal) {
    // The three values are sent as given; the catalogue lists the same keys in the same order.
    AnalyticsManager::LogEvent(CHALLENGE_COMPLETED, {{"id", id}, {"name", name}, {"goal", goal}});
}

void bonusWheel(const std::string& reward, int amount) {
    // The amount counts whatever reward names, so the two values have to be read together.
    AnalyticsManager::LogEvent(BONUS_WHEEL, {{"reward", reward}, {"amount", number(amount)}});
}

void piggyClicked(int tickets, int level) {
    AnalyticsManager::LogEvent(PIGGY_CLICKED, {{"coins", number(tickets)}, {"level", number(level)}});
}

void piggyPurchaseAttempt(int tickets, int level) {
    // Carries the same keys as Piggy_Clicked, so the two events can be compared value by value.
    AnalyticsManager::LogEvent(PIGGY_PURCHASE_ATTEMPT,
                               {{"coins", number(tickets)}, {"level", number(level)}});
}

void notificationReceived() {
    AnalyticsManager::LogEvent(NOTIFICATION_RECEIVED);
}

void raterAwarded(int level) {
    AnalyticsManager::LogEvent(RATER_AWARDED, {{"level", number(level)}});
}

void raterIgnored(int level) {
    AnalyticsManager::LogEvent(RATER_IGNORED, {{"level", number(level)}});
}

void raterRateClicked(int level) {
    AnalyticsManager::LogEvent(RATER_RATE_CLICKED, {{"level", number(level)}});
}

void ftd(bool firstSession, const std::string& levelBucket, const std::string& daysFromStartBucket) {
    // These keys are capitalised, unlike "firstsession" and "level" elsewhere, and have to match
    // the catalogue entry. Level and DaysFromStart are buckets already in text form, so they skip
    // number().
    const AnalyticsParameters parameters = {
        {"FirstSession", flag(firstSession)}, {"Level", levelBucket}, {"DaysFromStart", daysFromStartBucket}};
    // Sent twice with equal values: as an ordinary event and then as a conversion, which back ends
    // may route to different services, as AnalyticsAndroid does.
    AnalyticsManager::LogEvent(FTD, parameters);
    AnalyticsManager::LogConversionEvent(FTD, parameters);
}

}  // namespace AnalyticsEvents
