#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Every analytics event the game sends and the parameter keys each carries. Dashboards are built on
// these names, so events are logged through the functions below rather than with literal names.
// Numbers are decimal text, flags "True"/"False".
namespace AnalyticsEvents {

struct Definition {
    const char* name;
    // The keys, in the order they are documented; empty for a bare event.
    std::vector<const char*> keys;
    // Also sent to the attribution service as a conversion.
    bool conversion = false;
};

// All of them, in catalogue order.
const std::vector<Definition>& all();
// null for a name outside the catalogue.
const Definition* find(std::string_view name);

inline constexpr const char* LOCATION_LOADED = "Location_Loaded";
inline constexpr const char* MAX_BET_PUSHED = "Max_Bet_Pushed";
inline constexpr const char* USED_POWERUP = "Used_Powerup";
inline constexpr const char* BET_1000 = "bet_1000";
inline constexpr const char* MINI_GAME_PLAYED = "MiniGame_Played";
inline constexpr const char* LEVEL_UP = "LevelUp";
inline constexpr const char* LEVEL_TEN = "Level_Ten";
inline constexpr const char* LEVEL_TWENTY = "Level_Twenty";
inline constexpr const char* COLLECTED_BONUS = "Collected_Bonus";
inline constexpr const char* ACHIEVEMENT_LEVEL_UP = "Achievement_LevelUp";
inline constexpr const char* DAILY_GOAL_REWARD_TIER = "daily_goal_reward_tier";
inline constexpr const char* DAILY_GOAL_GO = "daily_goal_go";
inline constexpr const char* DAILY_GOALS_RESET = "daily_goals_reset";
inline constexpr const char* CHALLENGE_COMPLETED = "challenge_completed";
inline constexpr const char* BONUS_WHEEL = "bonus_wheel";
inline constexpr const char* PIGGY_CLICKED = "Piggy_Clicked";
inline constexpr const char* PIGGY_PURCHASE_ATTEMPT = "Piggy_Purchase_Attempt";
inline constexpr const char* NOTIFICATION_RECEIVED = "notification_received";
inline constexpr const char* RATER_AWARDED = "Rater_Awarded";
inline constexpr const char* RATER_IGNORED = "Rater_Ignored";
inline constexpr const char* RATER_RATE_CLICKED = "Rater_Rate_Clicked";
inline constexpr const char* FTD = "FTD";

// location: the location's display name.
void locationLoaded(const std::string& location, bool firstSession);
void maxBetPushed(int bet);
// powerups: the balance after use.
void usedPowerup(int powerups, const std::string& location);
void bet1000();
void miniGamePlayed(const std::string& location, int level, bool purchaser, bool firstSession);
// "LevelUp", then "Level_Ten" or "Level_Twenty" with the same values when the level is 10 or 20.
void levelUp(int level, bool purchaser, bool firstSession);
// coins: the balance before the bonus is added.
void collectedBonus(int coins, int level);
// badge: "BRONZE", "SILVER", "GOLD" or "DIAMOND".
void achievementLevelUp(const std::string& trait, const std::string& badge, const std::string& location);
void dailyGoalRewardTier(int tier);
// location: the location's name.
void dailyGoalGo(const std::string& id, const std::string& trait, const std::string& location);
void dailyGoalsReset(int level);
// goal: the goal's event name.
void challengeCompleted(const std::string& id, const std::string& name, const std::string& goal);
// reward: "COINS" or "POWERUPS".
void bonusWheel(const std::string& reward, int amount);
// tickets: the piggy bank's contents (sent under "coins").
void piggyClicked(int tickets, int level);
void piggyPurchaseAttempt(int tickets, int level);
void notificationReceived();
void raterAwarded(int level);
void raterIgnored(int level);
void raterRateClicked(int level);
// The player's first purchase ever, with the buckets of IAPManager; also a conversion.
void ftd(bool firstSession, const std::string& levelBucket, const std::string& daysFromStartBucket);

}  // namespace AnalyticsEvents
