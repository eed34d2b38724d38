/*
 * Checks what play earns a profile: achievement counters and badges, level-up bonuses and the
 * timed free collect. Counter and bonus arithmetic runs on the profile alone, while tests that
 * need a table, a popup or arriving particles add a world and step it by hand. Payouts in those
 * tests are read only after the world has advanced, because a collect pays on a later frame and
 * not inside the call. Many expected totals start from the 100 coins and 2 powerups of a new
 * profile.
 */
#include "ProfileTestFixture.h"

#include "app/MainGame.h"
#include "engine/World.h"
#include "engine/widgets/Label.h"
#include "hud/LevelUpPopup.h"
#include "keno/KenoGame.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using velmora::data::UserInfo;
using velmora::system::MainGame;
using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

LocationContext classicWithSpinner() {
    LocationContext classic("Classic", Location::CLASSIC, 1);
    // The numbers are the badge goals in rising order: a count of 2 earns bronze and 5 silver, and
    // from 20 on the badge is diamond.
    classic.setAchievements({AchievementContext("Spinner", "Play rounds", {2, 5, 10, 20}, "classic_spins"),
                             AchievementContext("Lucky", "Hit red balls", {1, 3, 6, 9}, "classic_red")});
    return classic;
}

// --- achievement counters ----------------------------------------------------------------------

TEST_F(ProfileTest, ACountBelowTwoIsAddedAndTwoOrMoreReplacesTheCounter) {
    // An empty location adds no prefix, so the trait below is used as the counter's full key.
    const LocationContext none;
    struct Row {
        int count, expected;
    };
    // Applied in order to one counter.
    const Row rows[] = {{1, 1}, {1, 2}, {0, 2}, {142, 142}, {1, 143}, {2, 2}, {-1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("count " + std::to_string(r.count));
        user().incrementAchievement(none, "rater_rated", r.count);
        EXPECT_EQ(user().AchievementStatsDict().at("rater_rated"), r.expected);
    }
}

TEST_F(ProfileTest, CountersAreKeyedByTheLocationPrefixAndSaved) {
    user().finalizeLogin();
    // Login may itself change the play count, so the check below measures from here.
    const int playsAtLogin = user().Plays();
    user().incrementAchievement(classicWithSpinner(), "_spins");
    LocationContext grove("Old Grove", Location::OLD_GROVE, 5);
    user().incrementAchievement(grove, "_spins", 1);
    // A location-less trait is the suffix as given.
    user().incrementAchievement(LocationContext{}, "space_collected");
    EXPECT_EQ(user().AchievementStatsDict(),
              (UserInfo::Counters{{"classic_spins", 1}, {"tree_spins", 1}, {"space_collected", 1}}));
    // Each increment saves the profile once, and a save raises Plays by one.
    EXPECT_EQ(user().Plays(), playsAtLogin + 3);
    auto stored = engine::parseJson(savedDocument());
    ASSERT_TRUE(stored);
    // The counters are stored as one text value inside the document, not as a nested object, so
    // the comparison is with a string.
    EXPECT_EQ((*stored)["achievementStats"], R"({"classic_spins":1,"space_collected":1,"tree_spins":1})");
}

TEST_F(ProfileTest, ABadgeRiseIsReportedOncePerRise) {
    const LocationContext classic = classicWithSpinner();
    std::vector<std::pair<std::string, std::string>> rises;
    user().AchievementLevelUpEvent.add(
        [&](const LocationContext& location, const AchievementContext& achievement) {
            rises.emplace_back(location.displayName(), achievement.trait());
        });

    user().incrementAchievement(classic, "_spins");  // 1: below bronze
    EXPECT_TRUE(rises.empty());
    user().incrementAchievement(classic, "_spins");  // 2: bronze
    user().incrementAchievement(classic, "_spins");  // 3: still bronze
    ASSERT_EQ(rises.size(), 1u);
    EXPECT_EQ(rises[0], (std::pair<std::string, std::string>{"Classic", "classic_spins"}));
    ASSERT_EQ(analytics->count("Achievement_LevelUp"), 1u);
    EXPECT_EQ(analytics->last("Achievement_LevelUp")->parameters,
              (AnalyticsParameters{
                  {"achievement", "classic_spins"}, {"level", "BRONZE"}, {"location", "Classic"}}));

    // The count goes from 3 to 142 and passes several goals at once, yet there is one rise,
    // reported with the highest badge reached.
    user().incrementAchievement(classic, "_spins", 142);  // straight to diamond
    ASSERT_EQ(rises.size(), 2u);
    EXPECT_EQ(analytics->last("Achievement_LevelUp")->parameter("level"), "DIAMOND");

    // A trait the location has no achievement for only counts.
    user().incrementAchievement(classic, "_big_win", 5);
    EXPECT_EQ(rises.size(), 2u);
    EXPECT_EQ(user().AchievementStatsDict().at("classic_big_win"), 5);
}

TEST_F(ProfileTest, WithoutATableTheShortFormCountsNothing) {
    // The short form takes its location from the table in play. None exists here, so the call must
    // leave no counter behind, not even one keyed by the bare suffix.
    user().incrementAchievement("_spins");
    EXPECT_TRUE(user().AchievementStatsDict().empty());
}

TEST_F(ProfileTest, SetAchievementStoresTheFullTraitAndSaves) {
    user().setAchievement("rewarded_update", 3);
    // Setting replaces even with 1, where incrementAchievement would add it and give 4.
    user().setAchievement("rewarded_update", 1);
    EXPECT_EQ(user().AchievementStatsDict().at("rewarded_update"), 1);
    EXPECT_EQ(user().Plays(), 2);
}

// --- level-up bonus --------------------------------------------------------------------------

TEST_F(ProfileTest, AChainOfLevelUpsPaysTheSummedBonusOnce) {
    struct Row {
        const char* what;
        int startLevel, startXp, bet, coins, powerups;
    };
    // The bonus belongs to each level reached, not the level left. OneToFive pays 20 coins for
    // each of levels 2 to 5, which is 80, and a powerup for 2 and for 5. NineToEleven has 5000 XP,
    // spends 2250 and 2750, and pays 100 coins each for levels 10 and 11.
    const Row rows[] = {
        {"OneToTwo", 1, 90, 10, 20, 1},
        {"FiveToSix", 5, 790, 100, 50, 0},
        {"OneToFive", 1, 0, 1100, 80, 2},
        {"NineToEleven", 9, 2000, 3000, 200, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        UserInfo::resetInstance();
        // The level must be set before the experience. With 790 XP at level 1 the setup itself
        // would level up and pay a bonus.
        user().setLevel(r.startLevel);
        user().setExperience(r.startXp);
        // Read after the setup, so the differences below hold only what the bet earned.
        const int coins = user().Coins();
        const int powerups = user().Powerups();
        user().setExperience(user().Experience() + r.bet);
        EXPECT_EQ(user().Coins() - coins, r.coins);
        EXPECT_EQ(user().Powerups() - powerups, r.powerups);
    }
}

// --- free collect ----------------------------------------------------------------------------

class WorldProfileTest : public ProfileTest {
protected:
    engine::World world;
};

using CollectTest = WorldProfileTest;

TEST_F(WorldProfileTest, TheShortFormCountsForTheTablesLocation) {
    // The table supplies the location that turns "_spins" into "classic_spins" and holds the goals
    // for the badge.
    world.instantiate<KenoGame>()->init(classicWithSpinner());
    int rises = 0;
    user().AchievementLevelUpEvent.add([&](const LocationContext&, const AchievementContext&) { ++rises; });
    user().incrementAchievement("_spins");
    user().incrementAchievement("_spins");
    EXPECT_EQ(user().AchievementStatsDict().at("classic_spins"), 2);
    EXPECT_EQ(rises, 1);
}

TEST_F(WorldProfileTest, AChainOfLevelUpsShowsOnePopupWithTheSummedBonus) {
    auto* manager = world.instantiate<PopupManager>();
    int opened = 0;
    // Only level-up popups are counted, so another popup opening would not upset the total.
    manager->PopupOpenedEvent.add([&](int id) { opened += id == static_cast<int>(PopupId::LEVEL_UP); });
    std::vector<int> levelUps;
    user().LevelUpEvent.add([&](int level) { levelUps.push_back(level); });

    user().setExperience(1100);
    world.advance(0.5);

    EXPECT_EQ(levelUps, std::vector<int>{5});
    EXPECT_EQ(opened, 1);
    auto* popup = manager->getOpenPopup<LevelUpPopup>(PopupId::LEVEL_UP);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->coinAmountText, nullptr);
    EXPECT_EQ(popup->levelText->text(), "5");
    EXPECT_EQ(popup->coinAmountText->text(), "80");
    EXPECT_EQ(popup->powerupAmountText->text(), "2");

    // One second past the automatic close, the bonus must be in the profile exactly once.
    world.advance(LevelUpPopup::kAutoCloseSeconds + 1);
    EXPECT_EQ(user().Coins(), 100 + 80);
    EXPECT_EQ(user().Powerups(), 2 + 2);
}

TEST_F(CollectTest, CollectAtLevelSevenPaysTheLevelAmountAndRestartsAFourHourTimer) {
    const std::int64_t start = clock.nowUtcMs();
    user().setLevel(7);
    // A new profile's next collect time is 0, so the first collect needs no waiting.
    ASSERT_TRUE(user().collectReady());
    user().collectBonus();
    // The popup's particles have not arrived yet.
    EXPECT_EQ(user().Coins(), 100);

    world.advanceFrames(1);
    // The level amount is 100 plus 5 per level, so level 7 gives 135.
    EXPECT_EQ(user().Coins(), 100 + 135);
    EXPECT_EQ(user().Collects(), 1);
    EXPECT_EQ(user().NextCollect(), static_cast<double>(start + 4LL * 3600 * 1000));
    ASSERT_EQ(analytics->count("Collected_Bonus"), 1u);
    // The reported coins match the balance before the payout, neither the 135 paid nor the 235
    // held afterwards.
    EXPECT_EQ(analytics->last("Collected_Bonus")->parameters,
              (AnalyticsParameters{{"coins", "100"}, {"level", "7"}}));
    auto stored = engine::parseJson(savedDocument());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["coins"], 235);
    EXPECT_EQ((*stored)["collects"], 1);

    // One millisecond short of four hours the collect is refused and pays nothing; at exactly four
    // hours it is ready again.
    clock.advanceMs(4LL * 3600 * 1000 - 1);
    EXPECT_FALSE(user().collectReady());
    user().collectBonus();
    world.advanceFrames(1);
    EXPECT_EQ(user().Coins(), 235);

    clock.advanceMs(1);
    EXPECT_TRUE(user().collectReady());
    // The rating prompt's delay after the close does not disturb anything.
    world.advance(UserInfo::kRaterDelaySeconds + 0.1);
}

TEST_F(CollectTest, EveryEarnedBadgeAddsItsBonusToTheCollect) {
    MainGame::Content content;
    content.locations = {classicWithSpinner()};
    // Rewards per badge, lowest first. Only the highest badge of an achievement pays, so silver
    // gives 25 and not 10 + 25; with the bronze of the other achievement that makes 35.
    content.achievementRewards = {10, 25, 50, 100};
    world.instantiate<MainGame>(std::move(content));
    user().setAchievement("classic_spins", 5);  // silver
    user().setAchievement("classic_red", 1);    // bronze
    ASSERT_EQ(user().achievementBonusAmount(), 35);

    user().setLevel(7);
    user().collectBonus();
    world.advanceFrames(1);
    EXPECT_EQ(user().Coins(), 100 + 135 + 35);
}

TEST_F(CollectTest, AProfileDroppedBeforeTheParticlesArriveIsLeftAlone) {
    user().collectBonus();
    // Dropped while the payout is still on its way. The next user() call creates a new profile,
    // and the late payout must neither reach it nor be logged.
    UserInfo::resetInstance();
    world.advanceFrames(1);
    EXPECT_EQ(user().Coins(), 100);
    EXPECT_EQ(analytics->count("Collected_Bonus"), 0u);
}

}  // namespace
