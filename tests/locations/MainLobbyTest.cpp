/*
 * Runs the lobby in a headless world with a manual clock and simulated taps. A tap goes through
 * the event system to a LocationDisplayItem, which either shows its lock notice or asks for the
 * table, after which MainGame changes state and the location is remembered in the preferences. The
 * fixture resets the singletons the lobby relies on around each test and drops the lobby and table
 * before the game. The tests advance time by hand, so what happens within a call can be told apart
 * from what needs frames or a delay.
 */
#include "app/GameState.h"
#include "app/Loading.h"
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/ScrollView.h"
#include "goals/DailyGoalManager.h"
#include "goals/TimedChallengeManager.h"
#include "keno/KenoGame.h"
#include "locations/AchievementProgressDisplay.h"
#include "locations/LocationContextExtensions.h"
#include "locations/LocationDisplayItem.h"
#include "locations/MainLobby.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using velmora::data::UserInfo;
using velmora::system::GameState;
using velmora::system::MainGame;

namespace {

// Nine rooms in Location order, unlocking at 2, 1, 3, 4, … like the shipped lobby.
std::vector<LocationContext> nineLocations() {
    std::vector<LocationContext> locations;
    // Starts at 1 because 0 is NONE, which has no tile of its own.
    for (int value = 1; value < kLocationCount; ++value) {
        const auto location = static_cast<Location>(value);
        // The first two swap their levels: Sea of Treasures (1) opens at 2 and Classic (2) at 1.
        // From 3 on, the level equals the value.
        const int unlock = location == Location::CLASSIC ? 1 : value == 1 ? 2 : value;
        LocationContext context(LocationContextExtensions::getDisplayName(location), location, unlock);
        context.setIcon("art/locations/test/icon.svg");
        locations.push_back(std::move(context));
    }
    return locations;
}

// The lobby with a MainGame holding nine locations, in a headless world with pointer routing.
class MainLobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes random draws repeat from run to run.
        engine::Random::seed(7);
        // These singletons outlive a single test, so they are cleared before MainGame is built and
        // again in TearDown.
        UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        TimedChallengeManager::resetInstance();
        AnalyticsManager::resetInstance();
        AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        Loading::resetInstance();
        // Silences the log during the test. The former sink is kept because it has to be put back
        // for the tests that follow.
        previousSink = engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        MainGame::Content content;
        content.locations = nineLocations();
        game = std::make_unique<MainGame>(std::move(content));
    }
    void TearDown() override {
        if (MainLobby* lobby = MainLobby::instance()) lobby->destroy();
        if (KenoGame* table = KenoGame::instance()) table->destroy();
        // Runs one frame while the game still exists, so that work the destroy calls leave for
        // later does not meet a missing MainGame.
        world.advanceFrames(1);
        game.reset();
        engine::Log::setSink(previousSink);
        Loading::resetInstance();
        UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        TimedChallengeManager::resetInstance();
        AnalyticsManager::resetInstance();
        SoundManager::clearSettingsSource();
    }

    MainLobby* createLobby() {
        MainLobby::create();
        world.advanceFrames(1);
        return MainLobby::instance();
    }
    // Needs a lobby to exist, and gives null when no tile carries the location. The tests use the
    // result unchecked, so they ask for locations they know are in the list.
    LocationDisplayItem* tile(Location location) {
        for (LocationDisplayItem* item : MainLobby::instance()->displayItems) {
            if (item->locationContext().location() == location) return item;
        }
        return nullptr;
    }
    float scroll() const { return MainLobby::instance()->locationScrollRect->horizontalNormalizedPosition(); }
    // A finger down and up on the middle of the object.
    void tap(engine::Object* object) {
        // The rectangle is in the object's own coordinates, so its middle is worked out first and
        // then moved to world space. A minimum of (-50, -20) with size (100, 40) gives a local
        // middle of (0, 0). Sending real pointer events lets whatever lies on top take the tap.
        const engine::Vec2 min = object->rectMin();
        const engine::Vec2 size = object->rectSize();
        const engine::Vec2 at = object->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2});
        world.input().pointerDown(at);
        world.input().pointerUp(at);
        world.advanceFrames(1);
    }

    // The order of these members matters: the scopes and the event system refer to the object
    // declared just before them, and destruction runs in reverse, so the game and the event system
    // go before the world.
    engine::ManualClock clock;
    engine::ScopedClock clockScope{&clock};
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance prefsScope{&prefs};
    engine::Log::Sink previousSink;
    engine::World world;
    engine::EventSystem events{world};
    std::unique_ptr<MainGame> game;
};

}  // namespace

TEST_F(MainLobbyTest, OneTilePerLocationWithItsNameAndLock) {
    MainLobby* lobby = createLobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->displayItems.size(), 9u);
    EXPECT_TRUE(lobby->mainCanvas->enabled());
    for (std::size_t i = 0; i < 9; ++i) {
        // Tiles follow the order of the content list, which here is also the order of the enum
        // values.
        EXPECT_EQ(static_cast<int>(lobby->displayItems[i]->locationContext().location()),
                  static_cast<int>(i) + 1);
        EXPECT_EQ(lobby->displayItems[i]->parent(), static_cast<engine::Object*>(lobby->locationGrid));
    }

    LocationDisplayItem* classic = tile(Location::CLASSIC);
    LocationDisplayItem* sea = tile(Location::SEA_OF_TREASURES);
    EXPECT_EQ(classic->name(), "Classic");
    EXPECT_EQ(classic->nameText->text(), "Classic");
    EXPECT_EQ(classic->icon->sprite(), "art/locations/test/icon.svg");
    EXPECT_FALSE(classic->lockIcon->activeSelf());
    EXPECT_EQ(classic->icon->color(), engine::Color::white());
    // A fresh profile is below level 2, so Classic is the open one of the two; a locked tile shows
    // its icon at half brightness.
    EXPECT_TRUE(sea->lockIcon->activeSelf());
    EXPECT_EQ(sea->icon->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(sea->lockNotifText->text(), "Unlocks at level 2!");

    // Reaching the unlock level opens the tile at once; one level short keeps the next one shut.
    UserInfo::instance()->setLevel(2);
    // No frame runs after setLevel, so the tile has to react to the profile change itself and not
    // on a later update.
    EXPECT_FALSE(sea->lockIcon->activeSelf());
    EXPECT_EQ(sea->icon->color(), engine::Color::white());
    EXPECT_TRUE(tile(Location::NEANDERTHAL)->lockIcon->activeSelf());
}

TEST_F(MainLobbyTest, TilesAreReusedAndNoneEntriesHidden) {
    MainLobby* lobby = createLobby();
    // A copy of the pointers, kept to prove later that the same tile objects are still in use.
    const std::vector<LocationDisplayItem*> first = lobby->displayItems;

    std::vector<LocationContext> shorter = nineLocations();
    shorter.resize(4);
    // Puts a NONE entry in the middle of a list of four, so both reasons for hiding a tile occur
    // together: no location, and no entry at all.
    shorter[2] = LocationContext("Nowhere", Location::NONE, 1);
    game->setLocations(shorter);
    MainLobby::resetMainLobby();
    world.advanceFrames(1);

    // All nine tiles stay in the list even though four entries remain; the spare ones are switched
    // off, not destroyed.
    ASSERT_EQ(lobby->displayItems, first);
    EXPECT_TRUE(first[1]->activeSelf());
    EXPECT_FALSE(first[2]->activeSelf());  // NONE
    // The hidden tile still takes over its new context, so it does not hold on to the location it
    // showed before.
    EXPECT_EQ(first[2]->locationContext().displayName(), "Nowhere");
    for (std::size_t i = 4; i < first.size(); ++i) EXPECT_FALSE(first[i]->activeSelf()) << i;

    game->setLocations(nineLocations());
    // With a lobby already there, create() refills it instead of adding a second set, and tiles
    // hidden earlier come back.
    MainLobby::create();
    EXPECT_EQ(lobby->displayItems.size(), 9u);
    EXPECT_TRUE(first[2]->activeSelf());
    EXPECT_TRUE(first[8]->activeSelf());
}

TEST_F(MainLobbyTest, TappingALockedTileShowsWhenItUnlocksAndStartsNothing) {
    createLobby();
    LocationDisplayItem* neanderthal = tile(Location::NEANDERTHAL);
    tap(neanderthal);
    EXPECT_TRUE(neanderthal->lockNotif->activeSelf());
    EXPECT_EQ(neanderthal->lockNotifText->text(), "Unlocks at level 3!");
    // A locked tap must leave no trace beyond the notice: no state change, no busy overlay and no
    // table.
    EXPECT_EQ(game->state(), GameState::NONE);
    EXPECT_EQ(Loading::showCount(), 0);
    EXPECT_EQ(KenoGame::instance(), nullptr);

    // The notice lasts about three seconds: still there at 2.9, gone at 3.1.
    world.advance(2.9);
    EXPECT_TRUE(neanderthal->lockNotif->activeSelf());
    world.advance(0.2);
    EXPECT_FALSE(neanderthal->lockNotif->activeSelf());
    // Remembering a locked location would make the lobby scroll to a place the player has not
    // opened.
    EXPECT_FALSE(prefs.hasKey(MainGame::LAST_LOCATION_KEY));
}

TEST_F(MainLobbyTest, TheFirstTapBuildsTheTableBehindTheBusyOverlay) {
    createLobby();
    LocationDisplayItem* classic = tile(Location::CLASSIC);
    tap(classic);
    tap(classic);  // a second tap while it waits asks for nothing more
    EXPECT_TRUE(Loading::showing());
    EXPECT_EQ(Loading::showCount(), 1);
    // The overlay is up but the state has not moved yet, since building the table is put off until
    // after the tap.
    EXPECT_EQ(game->state(), GameState::NONE);

    // Half a second is enough for the delayed build to run and the game to enter the location.
    world.advance(0.5);
    EXPECT_EQ(game->state(), GameState::IN_GAME);
    ASSERT_NE(KenoGame::instance(), nullptr);
    ASSERT_NE(KenoGame::instance()->currentLocation(), nullptr);
    EXPECT_EQ(KenoGame::instance()->currentLocation()->location(), Location::CLASSIC);
    EXPECT_EQ(prefs.getInt(MainGame::LAST_LOCATION_KEY), static_cast<int>(Location::CLASSIC));
    // Entering a location switches off the lobby's canvas; the lobby object itself stays and can
    // be shown again.
    EXPECT_FALSE(MainLobby::instance()->mainCanvas->enabled());
}

TEST_F(MainLobbyTest, WithATableATapOpensTheLocationAtOnce) {
    // Level 30 is above the highest unlock level of 9, so no tile is locked.
    UserInfo::instance()->setLevel(30);
    KenoGame::create();
    createLobby();
    // The table already exists, so there is nothing to wait for. click() is called directly and no
    // frame follows, which means the state must change inside that call.
    tile(Location::FRONTIER)->click();
    EXPECT_EQ(game->state(), GameState::IN_GAME);
    EXPECT_EQ(Loading::showCount(), 0);
    EXPECT_EQ(KenoGame::instance()->currentLocation()->location(), Location::FRONTIER);
    EXPECT_EQ(prefs.getInt(MainGame::LAST_LOCATION_KEY), static_cast<int>(Location::FRONTIER));
}

TEST(MainLobbyScrollTest, PositionOfALocationInTheOrderedList) {
    // The position is (value - 1) / (count - 1), held between 0 and 1. For 2 of 9 that is 1 / 8 =
    // 0.125, while 12 of 9 is cut to 1. With one entry or none the divisor would be 0 or negative,
    // so the answer is 0.
    struct Row {
        int value;
        int count;
        float position;
    } rows[] = {{1, 9, 0.0f}, {9, 9, 1.0f},  {5, 9, 0.5f}, {2, 9, 0.125f},
                {0, 9, 0.0f}, {12, 9, 1.0f}, {1, 1, 0.0f}, {3, 0, 0.0f}};
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(MainLobby::scrollPositionFor(row.value, row.count), row.position)
            << row.value << " of " << row.count;
    }
}

TEST_F(MainLobbyTest, WithoutALastLocationTheScrollStaysPut) {
    createLobby();
    MainLobby::instance()->locationScrollRect->setHorizontalNormalizedPosition(0.3f);
    MainLobby::create();
    // A full second is longer than the half-second scroll, so a movement started by mistake would
    // have finished by now.
    world.advance(1.0);
    EXPECT_NEAR(scroll(), 0.3f, 1e-4);
}

TEST_F(MainLobbyTest, EnteringTheLobbyScrollsToTheLastLocation) {
    prefs.setInt(MainGame::LAST_LOCATION_KEY, static_cast<int>(Location::THE_LOST_CITY));
    createLobby();
    // The Lost City is number 6 of 9, which gives (6 - 1) / (9 - 1) = 0.625.
    const float target = 5.0f / 8.0f;
    // From start-up it scrolls there over half a second.
    EXPECT_LT(scroll(), target - 0.1f);
    world.advance(0.25);
    EXPECT_GT(scroll(), 0.05f);
    EXPECT_LT(scroll(), target);
    // Together with the 0.25 before, this passes the half second, so the scroll must have arrived.
    world.advance(0.3);
    EXPECT_NEAR(scroll(), target, 1e-4);

    // Back from the table it is there at once.
    MainLobby::instance()->locationScrollRect->setHorizontalNormalizedPosition(0);
    prefs.setInt(MainGame::LAST_LOCATION_KEY, static_cast<int>(Location::CARAVAN));
    // Leaves for the table and comes back with no time advanced in between. The jump therefore has
    // to happen in the state switch; Caravan is the last of nine, at position 1.
    game->switchState(GameState::IN_GAME);
    game->switchState(GameState::MAIN_LOBBY);
    EXPECT_TRUE(MainLobby::instance()->mainCanvas->enabled());
    EXPECT_NEAR(scroll(), 1.0f, 1e-4);
}

TEST_F(MainLobbyTest, TheChestOnACompleteLocationPaysOnce) {
    std::vector<LocationContext> locations = nineLocations();
    // The list starts at value 1, so the index is one less: Neanderthal is 3 and sits at index 2.
    LocationContext& cave = locations[static_cast<int>(Location::NEANDERTHAL) - 1];
    cave.setAchievements({AchievementContext("Hunter", "", {1, 2, 3, 4}, "neanderthal_found"),
                          AchievementContext("Frenzy", "", {1, 2, 3, 5}, "neanderthal_frenzy")});
    cave.setAchievementPayout(AchievementPayout(9000, 2));
    game->setLocations(locations);
    UserInfo* user = UserInfo::instance();
    // The tile opens at level 3, which keeps the lock from interfering with the taps on its chest.
    user->setLevel(3);
    user->setAchievement("neanderthal_found", 4);
    user->setAchievement("neanderthal_frenzy", 4);

    createLobby();
    AchievementProgressDisplay* bar = tile(Location::NEANDERTHAL)->achievementProgressDisplay();
    ASSERT_NE(bar, nullptr);
    // 8 / 9 is 88.9 percent, and the label cuts the fraction off instead of rounding up to 89.
    EXPECT_EQ(bar->progressText->text(), "88% Complete");  // 8 of 9
    EXPECT_EQ(bar->iconImage->sprite(), bar->trophySprite);

    user->setAchievement("neanderthal_frenzy", 7);  // past the last threshold it counts as 5
    // Tells the listeners that the profile changed; the label and icon are checked right after it
    // with no frame in between.
    user->notifyUpdate();
    EXPECT_EQ(bar->progressText->text(), "100% Complete");
    EXPECT_EQ(bar->iconImage->sprite(), bar->chestClosedSprite);
    // Gives the bar time to fill, as its picture may trail behind the label.
    world.advance(1.0);
    EXPECT_FLOAT_EQ(bar->fillImage->fillAmount(), 1.0f);

    const int coins = user->Coins();
    const int powerups = user->Powerups();
    tap(bar->iconButton);
    // A quick second tap on the chest must not pay again, even though it comes only a frame after
    // the first.
    tap(bar->iconButton);
    world.advanceFrames(3);
    EXPECT_EQ(Loading::showCount(), 0);  // the chest took the taps, not the tile
    EXPECT_EQ(user->Coins(), coins + 9000);
    EXPECT_EQ(user->Powerups(), powerups + 2);
    EXPECT_TRUE(cave.achievementPayoutCollected());
    // The closed chest stands for a reward that is ready. Before completion and after collection
    // the trophy is shown instead.
    EXPECT_EQ(bar->iconImage->sprite(), bar->trophySprite);
    tap(bar->iconButton);
    world.advanceFrames(3);
    EXPECT_EQ(user->Coins(), coins + 9000);
}

TEST(AchievementProgressDisplayTest, FillAndLabel) {
    // The bar starts at 0.011 and gains 0.989 times the percentage, so 0 still shows a sliver and
    // 1 is exactly full. 0.996 must read 99%, because 100% is kept for a complete location. 0.29f
    // lies slightly under 0.29: multiplied by 100 in double precision and cut off, it would read
    // 28. Inputs beyond 0 and 1 are clamped.
    struct Row {
        float percentage;
        const char* label;
        float fill;
    } rows[] = {{0.0f, "0% Complete", 0.011f},
                {0.996f, "99% Complete", 0.011f + 0.996f * 0.989f},
                {0.29f, "29% Complete", 0.011f + 0.29f * 0.989f},
                {1.0f, "100% Complete", 1.0f},
                {1.7f, "100% Complete", 1.0f},
                {-0.2f, "0% Complete", 0.011f}};
    for (const Row& row : rows) {
        EXPECT_EQ(AchievementProgressDisplay::progressLabel(row.percentage), row.label) << row.percentage;
        EXPECT_NEAR(AchievementProgressDisplay::fillFor(row.percentage), row.fill, 1e-6) << row.percentage;
    }
}

TEST(LocationContextPicturesTest, BadgeSheetHasTwentyFivePicturesInSheetOrder) {
    LocationContext city("The Lost City", Location::THE_LOST_CITY, 12);
    // Without a sheet the list is empty, so callers cannot count on 25 entries being there.
    EXPECT_TRUE(city.achievementSprites().empty());
    city.setAchievementSpriteSheet("art/locations/the_lost_city/badges");
    const std::vector<std::string> sprites = city.achievementSprites();
    ASSERT_EQ(sprites.size(), 25u);
    EXPECT_EQ(sprites[0], "art/locations/the_lost_city/badges/badge_0.svg");
    // Counting from 0 in a sheet five pictures wide, row 3 and column 2 is picture 3 * 5 + 2 = 17.
    EXPECT_EQ(sprites[3 * 5 + 2], "art/locations/the_lost_city/badges/badge_17.svg");
}
