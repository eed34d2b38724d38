/*
 * Builds the main game object over in-memory preferences, lets the goal manager draw the goals for
 * the wanted level and copies them into JSON rows. Both output forms are made from those rows
 * after the game is gone. The preferences and the seed must be in place before the game is built,
 * and the level before the goals are drawn.
 */
#include "Goals.h"

#include "app/MainGame.h"
#include "engine/Json.h"
#include "engine/Random.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/DailyGoalManager.h"
#include "locations/LocationContextExtensions.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <fmt/format.h>

int printGoals(const GameContent& content, int level, std::uint64_t seed, bool json) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::Random::seed(seed);
    engine::Json rows = engine::Json::array();
    {
        velmora::system::MainGame game(content.mainGameContent());
        velmora::data::UserInfo::instance()->setLevel(level);
        DailyGoalManager* manager = DailyGoalManager::instance();
        manager->generateDailyGoals();
        for (const DailyGoalContext& goal : manager->dailyGoals()) {
            // Copies the values out now, because the manager that holds the goals is reset below.
            // A goal bound to no location gets an empty string, which leaves its table column
            // blank.
            rows.push_back({{"slot", toString(goal.objectiveIndex())},
                            {"id", goal.uniqueID()},
                            {"trait", goal.trait()},
                            {"target", goal.progressToComplete()},
                            {"requirement", goal.requirement()},
                            {"location", goal.location() == Location::NONE
                                             ? std::string()
                                             : LocationContextExtensions::getDisplayName(goal.location())},
                            {"description", goal.fullDescriptionTotal()}});
        }
        // The singletons go while the game object and the preferences still exist; the game itself
        // is destroyed at the closing brace.
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }
    SoundManager::clearSettingsSource();
    if (json) {
        fmt::print("{}\n", rows.dump());
        return 0;
    }
    fmt::print("Daily goals of a level-{} player (seed {})\n", level, seed);
    fmt::print("{:<17} {:<28} {:<22} {:>7} {:>6}  {:<17} {}\n", "slot", "id", "trait", "target", "min", "location",
               "description");
    for (const engine::Json& row : rows) {
        fmt::print("{:<17} {:<28} {:<22} {:>7} {:>6}  {:<17} {}\n", row["slot"].get<std::string>(),
                   row["id"].get<std::string>(), row["trait"].get<std::string>(), row["target"].get<int>(),
                   row["requirement"].get<int>(), row["location"].get<std::string>(),
                   row["description"].get<std::string>());
    }
    return 0;
}
