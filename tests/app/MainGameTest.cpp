/*
 * Checks how the MainGame root answers questions about its content: which locations are unlocked,
 * which come highest or next, what a lookup of an absent location gives, and in which order
 * achievements and goals are gathered. The player's level is not passed to the queries; the tests
 * set it on the shared UserInfo, and the answers follow it without a frame being run. The last
 * tests cover state changes and the lifetime of the root's instance.
 */
#include "app/MainGame.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace velmora::system;

namespace {

// Builds names from the location's name, as in "Sea a", "Sea b" and "Sea-goal", so a gathered list
// shows both which location an entry came from and its place within that location.
LocationContext location(const char* name, Location value, int unlockLevel) {
    LocationContext context(name, value, unlockLevel);
    context.setAchievements({AchievementContext(std::string(name) + " a", "", {1, 2, 3, 4}, "a"),
                             AchievementContext(std::string(name) + " b", "", {1, 2, 3, 4}, "b")});
    context.setDailyGoals({DailyGoalContext(std::string(name) + "-goal", "spin", 5,
                                            DailyGoalContext::ObjectiveIndex::LOCATION_11, value)});
    return context;
}

// Keeps the order of the list, so comparing the result checks the order as well as the members.
// The pointers must not be null.
std::vector<Location> values(const std::vector<const LocationContext*>& list) {
    std::vector<Location> out;
    for (const LocationContext* context : list) out.push_back(context->location());
    return out;
}

class MainGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile is shared by the whole process. Without a reset on both sides of a test, a
        // level set in one would decide what is unlocked in the next.
        velmora::data::UserInfo::resetInstance();
        MainGame::Content content;
        // Lobby order is not unlock order: the queries must not assume it is.
        content.locations = {
            location("Classic", Location::CLASSIC, 1), location("Sea", Location::SEA_OF_TREASURES, 3),
            location("Space", Location::OMEGA_CENTAURI, 7), location("Grove", Location::OLD_GROVE, 3),
            location("Frontier", Location::FRONTIER, 12)};
        content.dailyGoals = {
            DailyGoalContext("general", "spin", 10, DailyGoalContext::ObjectiveIndex::GENERAL_1)};
        game = world.instantiate<MainGame>(std::move(content));
    }
    void TearDown() override {
        velmora::data::UserInfo::resetInstance();
        SoundManager::clearSettingsSource();
    }
    void setLevel(int level) { velmora::data::UserInfo::instance()->setLevel(level); }

    // The order of these members matters: they are destroyed from the bottom up, so the world and
    // its objects go while the preferences are still installed and alive.
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::World world;
    MainGame* game = nullptr;
};

}  // namespace

TEST_F(MainGameTest, UnlockedHighestAndNextFollowThePlayersLevel) {
    using L = Location;
    // Sea and Grove both unlock at 3, so level 3 gives two highest locations and Space, at 7,
    // comes next. At level 1 both of them are next in line, and Sea wins by standing first in the
    // lobby. Level 40 gives 12, the highest unlock level reached and not the player's own. NONE in
    // nextLocked stands for a null result.
    struct Row {
        int level;
        std::vector<L> unlocked;
        int highest;
        std::set<L> highestOnes;
        L nextLocked;
    } rows[] = {
        {0, {}, 0, {}, L::CLASSIC},
        {1, {L::CLASSIC}, 1, {L::CLASSIC}, L::SEA_OF_TREASURES},
        {2, {L::CLASSIC}, 1, {L::CLASSIC}, L::SEA_OF_TREASURES},
        {3,
         {L::CLASSIC, L::SEA_OF_TREASURES, L::OLD_GROVE},
         3,
         {L::SEA_OF_TREASURES, L::OLD_GROVE},
         L::OMEGA_CENTAURI},
        {7,
         {L::CLASSIC, L::SEA_OF_TREASURES, L::OMEGA_CENTAURI, L::OLD_GROVE},
         7,
         {L::OMEGA_CENTAURI},
         L::FRONTIER},
        {40,
         {L::CLASSIC, L::SEA_OF_TREASURES, L::OMEGA_CENTAURI, L::OLD_GROVE, L::FRONTIER},
         12,
         {L::FRONTIER},
         L::NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        setLevel(row.level);
        EXPECT_EQ(values(game->unlockedLocations()), row.unlocked);
        EXPECT_EQ(game->highestUnlockedLevel(), row.highest);
        for (const LocationContext& context : game->locations()) {
            // The limit is inclusive: a location opens at the very level it names, so level 7
            // opens Space.
            const bool unlocked = context.unlockLevel() <= row.level;
            EXPECT_EQ(game->isUnlockedLocation(context.location()), unlocked) << toString(context.location());
            // Being unlocked is not enough. At level 7 Classic, Sea and Grove are open too, but
            // only Space has the highest unlock level.
            EXPECT_EQ(game->isHighestUnlockedLocation(context),
                      row.highestOnes.count(context.location()) == 1)
                << toString(context.location());
        }
        const LocationContext* next = game->nextLockedLocation();
        EXPECT_EQ(next ? next->location() : L::NONE, row.nextLocked);

        std::set<L> drawn;
        // Enough draws for both candidates at level 3 to turn up, since with even odds missing one
        // is practically impossible. At level 0 every pick is null, and the set stays empty as the
        // row expects.
        for (int i = 0; i < 200; ++i) {
            const LocationContext* pick = game->randomHighestUnlockedLocation();
            if (pick != nullptr) drawn.insert(pick->location());
        }
        EXPECT_EQ(drawn, row.highestOnes);
    }
}

TEST_F(MainGameTest, RandomUnlockedAvoidsTheTablesLocationUnlessItIsTheOnlyOne) {
    // A fixed seed makes the draws below the same on each run.
    engine::Random::seed(7);
    setLevel(1);
    ASSERT_NE(game->randomUnlockedLocation(Location::CLASSIC), nullptr);
    // The argument is the location to avoid. When it is the only one unlocked it is returned all
    // the same, rather than null.
    EXPECT_EQ(game->randomUnlockedLocation(Location::CLASSIC)->location(), Location::CLASSIC);
    EXPECT_EQ(game->randomUnlockedLocation(Location::NONE)->location(), Location::CLASSIC);

    setLevel(3);
    std::set<Location> drawn;
    // Level 3 unlocks Classic, Sea and Grove. With Sea avoided two candidates remain, so the
    // result can be used without a null check.
    for (int i = 0; i < 200; ++i)
        drawn.insert(game->randomUnlockedLocation(Location::SEA_OF_TREASURES)->location());
    EXPECT_EQ(drawn, (std::set<Location>{Location::CLASSIC, Location::OLD_GROVE}));

    // With nothing unlocked there is nothing to fall back on, and both queries give null.
    setLevel(0);
    EXPECT_EQ(game->randomUnlockedLocation(Location::NONE), nullptr);
    EXPECT_EQ(game->randomHighestUnlockedLocation(), nullptr);
}

TEST_F(MainGameTest, LocationLookupGivesAnEmptyRecordForAnAbsentValue) {
    EXPECT_EQ(game->getLocationContext(Location::OLD_GROVE).displayName(), "Grove");
    // CARAVAN is not in the content. The lookup returns a reference, so callers recognise a miss
    // by location() being NONE and can still walk the empty lists.
    const LocationContext& missing = game->getLocationContext(Location::CARAVAN);
    EXPECT_EQ(missing.location(), Location::NONE);
    EXPECT_TRUE(missing.achievements().empty());
    EXPECT_TRUE(missing.dailyGoals().empty());
    // This static lookup takes no game, yet answers from the running one: "Space" is the name
    // SetUp gave.
    EXPECT_EQ(LocationContext::getLocationName(Location::OMEGA_CENTAURI), "Space");
    EXPECT_EQ(LocationContext::getLocationName(Location::CARAVAN), "");
    EXPECT_EQ(LocationContext::getLocationName(Location::NONE), "");
}

TEST_F(MainGameTest, AggregatesKeepLocationOrderThenEachLocationsOwnOrder) {
    std::vector<std::string> names;
    for (const AchievementContext* a : game->achievements()) names.push_back(a->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Classic a", "Classic b", "Sea a", "Sea b", "Space a",
                                               "Space b", "Grove a", "Grove b", "Frontier a", "Frontier b"}));
    std::vector<std::string> goals;
    // The goals of the content itself come first, followed by those of the locations in lobby
    // order.
    for (const DailyGoalContext* g : game->allDailyGoals()) goals.push_back(g->uniqueID());
    EXPECT_EQ(goals, (std::vector<std::string>{"general", "Classic-goal", "Sea-goal", "Space-goal",
                                               "Grove-goal", "Frontier-goal"}));
    // One goal from each location; "general" belongs to none and is left out.
    EXPECT_EQ(game->allLocationDailyGoals().size(), 5u);
}

TEST_F(MainGameTest, SwitchStateRecordsTheLastStateAndRaisesOnlyOnAChange) {
    std::vector<std::pair<GameState, GameState>> seen;
    game->StateChangedEvent.add([&](GameState from, GameState to) { seen.emplace_back(from, to); });
    EXPECT_EQ(game->state(), GameState::NONE);

    // Three calls, two events: the repeated MAIN_LOBBY raises nothing, so listeners can take each
    // event as a real change.
    game->switchState(GameState::MAIN_LOBBY);
    game->switchState(GameState::MAIN_LOBBY);
    game->switchState(GameState::IN_GAME);
    EXPECT_EQ(game->state(), GameState::IN_GAME);
    EXPECT_EQ(game->lastState(), GameState::MAIN_LOBBY);
    EXPECT_EQ(seen,
              (std::vector<std::pair<GameState, GameState>>{{GameState::NONE, GameState::MAIN_LOBBY},
                                                            {GameState::MAIN_LOBBY, GameState::IN_GAME}}));
}

TEST_F(MainGameTest, InstanceLivesAsLongAsTheRootObject) {
    EXPECT_EQ(MainGame::instance(), game);
    game->destroy();
    world.advanceFrames(1);
    // Code running after the root is gone can rely on null here instead of meeting the address of
    // a destroyed object.
    EXPECT_EQ(MainGame::instance(), nullptr);
}
