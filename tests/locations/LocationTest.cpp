/*
 * Checks the data side of a location: name tables, badge thresholds, completion, the reward chest
 * and the JSON form. The table and badge tests pass their inputs in directly, while the
 * LocationProgressTest fixture sets up a fresh UserInfo on in-memory preferences and a MainGame
 * holding the reward list. Those tests write counters with setAchievement and read the outcome
 * through a LocationContext, which looks the counters up in the current profile at the time of the
 * call. The restart tests throw the profile away and rebuild it from saved text, so a payout
 * counts as done only if the coins and the collected mark both reached the preferences.
 */
#include "app/MainGame.h"
#include "engine/platform/MemoryPreferences.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "locations/LocationContextExtensions.h"
#include "locations/minigames/MiniGameContextExtensions.h"
#include "profile/JournalPreferences.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

using velmora::data::UserInfo;
using velmora::system::MainGame;

TEST(LocationTablesTest, DisplayNamesPrefixesAndTheirInverse) {
    // The rows cover 1 to 9 plus three values outside that range. 0, 10 and -3 must give empty
    // strings, so a stray number cast to Location still gets a defined answer.
    struct Row {
        int value;
        const char* name;
        const char* prefix;
    } rows[] = {
        {0, "", ""},
        {1, "Sea of Treasures", "fish"},
        {2, "Classic", "classic"},
        {3, "Neanderthal", "neanderthal"},
        {4, "Old Grove", "tree"},
        {5, "Omega Centauri", "space"},
        {6, "The Lost City", "city"},
        {7, "Hrodijord", "hrodi"},
        {8, "Frontier", "frontier"},
        {9, "Caravan", "caravan"},
        {10, "", ""},
        {-3, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        auto location = static_cast<Location>(row.value);
        EXPECT_EQ(LocationContextExtensions::getDisplayName(location), row.name);
        EXPECT_EQ(LocationContextExtensions::getAchievementPrefix(location), row.prefix);
        // The way back from a name works for 1 to 9 alone: the other rows share the empty name,
        // which toLocation maps to NONE, so 10 and -3 could not come back as themselves.
        if (row.value >= 1 && row.value <= 9) {
            EXPECT_EQ(LocationContextExtensions::toLocation(row.name), location);
        }
    }
    // The suffix is appended to the prefix as it stands, so callers supply the underscore: "tree"
    // + "_spins" gives "tree_spins".
    EXPECT_EQ(LocationContextExtensions::achievementKey(Location::OLD_GROVE, "_spins"), "tree_spins");
    // Lookup is an exact comparison. A different case, a trailing space or a doubled inner space
    // all end in NONE rather than in a near match.
    for (const char* text : {"classic", "Classic ", "CLASSIC", "", "Old  Grove"}) {
        EXPECT_EQ(LocationContextExtensions::toLocation(text), Location::NONE) << text;
    }
    EXPECT_STREQ(toString(Location::THE_LOST_CITY), "THE_LOST_CITY");
}

TEST(LocationTablesTest, MiniGameIdentifiersAreExact) {
    using M = MiniGameContext::MiniGame;
    // Fixed pairs come first because the round trip below would still pass if two identifiers were
    // swapped in both directions.
    EXPECT_EQ(MiniGameContextExtensions::toMiniGame("FrontierMiniGame"), M::FRONTIER);
    EXPECT_EQ(static_cast<int>(MiniGameContextExtensions::toMiniGame("NeanderthalMiniGame")), 8);
    for (int v = 1; v <= 8; ++v) {
        auto kind = static_cast<M>(v);
        EXPECT_EQ(MiniGameContextExtensions::toMiniGame(MiniGameContextExtensions::toIdentifier(kind)), kind);
    }
    // Unknown text falls back to NONE, and so does a name without its "MiniGame" ending or with a
    // lower-case first letter.
    for (const char* text : {"Frontier", "frontierMiniGame", "", "NONE"}) {
        EXPECT_EQ(MiniGameContextExtensions::toMiniGame(text), M::NONE) << text;
    }
}

TEST(AchievementContextTest, BadgeProgressAndNextThresholdFromACounter) {
    // The four thresholds belong to bronze, silver, gold and diamond in that order. The counter is
    // handed to the methods ending in For, so no profile is needed here.
    const AchievementContext achievement("Spinner", "Play rounds", {10, 50, 100, 500}, "tree_spins");
    // A threshold is reached when the counter equals it. 49 has passed 10 but not 50, so it is
    // bronze with 50 as the next goal. Progress stays within 0 and the last threshold: -4 and a
    // missing counter read as 0, and 600 reads as 500.
    struct Row {
        std::optional<int> counter;
        BadgeColor badge;
        int progress;
        int requirement;
    } rows[] = {
        {std::nullopt, BadgeColor::NONE, 0, 10}, {0, BadgeColor::NONE, 0, 10},
        {-4, BadgeColor::NONE, 0, 10},           {9, BadgeColor::NONE, 9, 10},
        {10, BadgeColor::BRONZE, 10, 50},        {49, BadgeColor::BRONZE, 49, 50},
        {50, BadgeColor::SILVER, 50, 100},       {100, BadgeColor::GOLD, 100, 500},
        {499, BadgeColor::GOLD, 499, 500},       {500, BadgeColor::DIAMOND, 500, 500},
        {600, BadgeColor::DIAMOND, 500, 500},
    };
    for (const Row& row : rows) {
        // -999 marks the row without a counter in a failure message, where 0 would look like the
        // row that really holds 0.
        SCOPED_TRACE(row.counter.value_or(-999));
        EXPECT_EQ(achievement.badgeColorFor(row.counter), row.badge);
        EXPECT_EQ(achievement.currentProgressFor(row.counter), row.progress);
        EXPECT_EQ(achievement.currentRequirementFor(row.counter), row.requirement);
    }
    EXPECT_EQ(AchievementContext::nextBadgeColor(BadgeColor::NONE), BadgeColor::BRONZE);
    EXPECT_EQ(AchievementContext::nextBadgeColor(BadgeColor::GOLD), BadgeColor::DIAMOND);
    // Diamond is the top level, so its next badge is itself and callers need no special case at
    // the end.
    EXPECT_EQ(AchievementContext::nextBadgeColor(BadgeColor::DIAMOND), BadgeColor::DIAMOND);
    EXPECT_STREQ(toString(BadgeColor::GOLD), "GOLD");

    // Design data with fewer thresholds than badge levels must not read past them.
    const AchievementContext shortList("Short", "", {5}, "x");
    EXPECT_EQ(shortList.badgeColorFor(100), BadgeColor::BRONZE);
    // With {5} as the whole list, a counter of 100 earns bronze and the goal stays at the last
    // threshold there is.
    EXPECT_EQ(shortList.currentRequirementFor(100), 5);
    // No thresholds at all gives a requirement of 0.
    EXPECT_EQ(AchievementContext().currentRequirementFor(3), 0);
}

namespace {

// Uses the trait as the display name too, since these tests look at counters and not at texts.
AchievementContext achievement(const std::string& trait, std::vector<int> thresholds) {
    return AchievementContext(trait, "", std::move(thresholds), trait);
}

// Gives each test one location, Omega Centauri, with two achievements whose last thresholds are 10
// and 20, and a chest of 5000 coins and 3 powerups. The preferences are declared before the scope
// that takes their address, so they outlive it on destruction.
class LocationProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile is a singleton shared by the whole test program, so counters and coins from
        // an earlier test would otherwise carry over.
        UserInfo::resetInstance();
        MainGame::Content content;
        // One reward per badge level: bronze 10, silver 20, gold 30, diamond 40.
        content.achievementRewards = {10, 20, 30, 40};
        space = LocationContext("Omega Centauri", Location::OMEGA_CENTAURI, 5);
        space.setAchievements(
            {achievement("space_spins", {1, 2, 3, 10}), achievement("space_ship", {1, 2, 3, 20})});
        space.setAchievementPayout(AchievementPayout(5000, 3));
        // The game receives a copy. The tests go on using the fixture's own context, and both find
        // the same counters because these sit in the profile under the trait.
        content.locations = {space};
        game = std::make_unique<MainGame>(std::move(content));
    }
    void TearDown() override {
        game.reset();
        UserInfo::resetInstance();
        SoundManager::clearSettingsSource();
    }
    // Fetches the instance on each call because a test may reset the profile halfway, after which
    // a stored pointer would be stale.
    UserInfo* user() { return UserInfo::instance(); }

    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    std::unique_ptr<MainGame> game;
    LocationContext space;
};

}  // namespace

TEST_F(LocationProgressTest, BadgesAndBonusesReadTheProfileCounters) {
    const AchievementContext& spins = space.achievements()[0];
    // A counter that was never written is reported as missing, not as 0, yet it still gives no
    // badge and no bonus.
    EXPECT_EQ(spins.counter(), std::nullopt);
    EXPECT_EQ(spins.badgeColor(), BadgeColor::NONE);
    EXPECT_EQ(spins.bonusAmount(), 0);

    user()->setAchievement("space_spins", 2);
    // 2 meets the second of {1, 2, 3, 10}, so the badge is silver and the bonus is the second
    // reward, 20.
    EXPECT_EQ(spins.badgeColor(), BadgeColor::SILVER);
    EXPECT_EQ(spins.nextBadgeColor(), BadgeColor::GOLD);
    EXPECT_EQ(spins.bonusAmount(), 20);
    user()->setAchievement("space_ship", 25);
    // 25 is past the last threshold of 20, which makes diamond and adds 40 to the silver 20.
    EXPECT_EQ(space.achievementBonusTotal(), 20 + 40);

    game.reset();  // no root: no reward list to read
    EXPECT_EQ(spins.bonusAmount(), 0);
}

TEST_F(LocationProgressTest, CompletionNeedsEveryCounterAtItsLastThreshold) {
    EXPECT_FLOAT_EQ(space.achievementCompletionPercentage(), 0.0f);
    // The total adds up the last threshold of both achievements: 10 + 20 = 30.
    EXPECT_EQ(space.achievementRequirementTotal(), 30);
    user()->setAchievement("space_spins", 1000);  // far past its last threshold: still counts 10
    EXPECT_EQ(space.currentAchievementRequirementTotal(), 10);
    // Without the cap per achievement, 1000 out of 30 would count as complete although space_ship
    // has not been started.
    EXPECT_LT(space.achievementCompletionPercentage(), 1.0f);
    user()->setAchievement("space_ship", 19);
    // One step short: 10 + 19 = 29 of 30. The chest depends on this value reaching a full 1.
    EXPECT_FLOAT_EQ(space.achievementCompletionPercentage(), 29.0f / 30.0f);
    user()->setAchievement("space_ship", 20);
    EXPECT_FLOAT_EQ(space.achievementCompletionPercentage(), 1.0f);
}

TEST_F(LocationProgressTest, TheChestPaysOnceAndOnlyWhenComplete) {
    const int coins = user()->Coins();
    const int powerups = user()->Powerups();
    user()->setAchievement("space_spins", 10);
    // Calling this early does nothing. Progress stands at 10 of 30, so neither coins nor the
    // collected mark may change.
    space.collectAchievementPayout();  // not complete yet
    EXPECT_EQ(user()->Coins(), coins);
    EXPECT_FALSE(space.achievementPayoutCollected());

    user()->setAchievement("space_ship", 20);
    space.collectAchievementPayout();
    EXPECT_EQ(user()->Coins(), coins + 5000);
    EXPECT_EQ(user()->Powerups(), powerups + 3);
    EXPECT_TRUE(space.achievementPayoutCollected());
    // The paid state is kept as a counter next to the achievements, under the location prefix plus
    // "_collected". It is therefore saved and restored with the rest of the profile.
    EXPECT_EQ(user()->AchievementStatsDict().at("space_collected"), 1);

    space.collectAchievementPayout();
    EXPECT_EQ(user()->Coins(), coins + 5000);
}

TEST_F(LocationProgressTest, LockedBelowTheUnlockLevelOnly) {
    user()->setLevel(4);
    EXPECT_TRUE(space.isLocked());
    // The unlock level itself counts as open; 4 is locked and 5 is not.
    user()->setLevel(5);
    EXPECT_FALSE(space.isLocked());
}

TEST(LocationContextTest, AchievementByTraitFindsTheFirstExactMatch) {
    LocationContext grove("Old Grove", Location::OLD_GROVE, 4);
    grove.setAchievements(
        {achievement("tree_spins", {1}), achievement("tree_grow", {2}), achievement("tree_grow", {3})});
    ASSERT_NE(LocationContextExtensions::achievementByTrait(grove, "tree_grow"), nullptr);
    // Comparing addresses shows two things: the first of the two "tree_grow" entries wins, and the
    // result points into the context's own list instead of at a copy.
    EXPECT_EQ(LocationContextExtensions::achievementByTrait(grove, "tree_grow"), &grove.achievements()[1]);
    EXPECT_EQ(LocationContextExtensions::achievementByTrait(grove, "tree_Grow"), nullptr);
    EXPECT_EQ(LocationContextExtensions::achievementByTrait(grove, "_grow"), nullptr);
}

TEST(LocationContextTest, ReadsFromAuthoredJsonWithEveryColourForm) {
    // The three colours use the three accepted forms: a hex string with alpha, an array and an
    // object. _boardItemSelectedColor is left out on purpose to show that an absent field keeps
    // its default.
    const char* text = R"({
        "_displayName": "Frontier", "_location": 8, "_unlockLevel": 12, "_maxSelects": 8,
        "_achievementPayout": {"_coins": 25000, "_powerups": 5},
        "_achievements": [{"_name": "Winner", "_description": "Win the race", "_requirement": [1, 5, 10, 25],
                           "_trait": "frontier_pick"}],
        "_dailyGoals": [{"_uniqueID": "frontier-spin", "_trait": "spin", "_progressToComplete": 30,
                         "_objectiveIndex": 10, "_goAction": 1, "_location": 8}],
        "_locationSounds": {"_ballSounds": ["ball1", "ball2"]},
        "_winSound": 14, "_loseSound": 8,
        "_miniGame": {"_miniGame": 6, "_assetPath": "Prefabs/MiniGames/Pony", "_payoutMultiplier": [1, 2.5]},
        "_defaultAnimStyle": 3, "_usesIncrementalSounds": false,
        "_boardItemNormalColor": "#ff000080",
        "_boardItemWinColor": [0, 1, 0],
        "_backgroundColor": {"r": 0.5, "g": 0.25, "b": 1}
    })";
    LocationContext frontier;
    std::string error;
    ASSERT_TRUE(engine::fromJsonText(text, frontier, &error)) << error;
    EXPECT_EQ(frontier.location(), Location::FRONTIER);
    EXPECT_EQ(frontier.maxSelects(), 8);
    EXPECT_EQ(frontier.achievementPayout().coins(), 25000);
    EXPECT_EQ(frontier.achievements().at(0).requirement(), (std::vector<int>{1, 5, 10, 25}));
    // Enum fields are read by number, so reordering an enum changes what existing data means.
    // Index 10 is LOCATION_11, because the numbers start at 0 and the names at 1.
    EXPECT_EQ(frontier.dailyGoals().at(0).objectiveIndex(), DailyGoalContext::ObjectiveIndex::LOCATION_11);
    EXPECT_EQ(frontier.ballSounds(), (std::vector<std::string>{"ball1", "ball2"}));
    EXPECT_EQ(frontier.winSound(), SoundManager::Sound::FRONTIER_GALLOP);
    EXPECT_TRUE(frontier.hasMiniGame());
    EXPECT_EQ(frontier.miniGame().payoutMultiplier(), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(frontier.defaultAnimStyle(), velmora::system::AnimationStyles::BOUNCE_IN_STAGGERED);
    EXPECT_FALSE(frontier.usesIncrementalSounds());
    EXPECT_FLOAT_EQ(frontier.boardItemNormalColor().r, 1.0f);
    // The last hex pair is alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(frontier.boardItemNormalColor().a, 128.0f / 255.0f, 1e-3);
    EXPECT_EQ(frontier.boardItemWinColor(), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(frontier.backgroundColor(), (engine::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_TRUE(frontier.boardItemSelectedColor() == engine::Color::white());

    // What is written reads back the same.
    LocationContext copy;
    ASSERT_TRUE(engine::fromJson(engine::toJson(frontier), copy));
    // Comparing the two texts covers each field that toJson writes, without listing them here.
    EXPECT_EQ(engine::toJsonText(copy), engine::toJsonText(frontier));
}

TEST(LocationContextTest, ABadColourIsReportedAndKeepsItsDefault) {
    // In order: a colour word, too few channels, a channel above 1, an object lacking b, and a
    // bare number.
    for (const char* colour : {R"("red")", "[1, 0]", "[2, 0, 0]", R"({"r": 1, "g": 0})", "7"}) {
        SCOPED_TRACE(colour);
        LocationContext location;
        std::string error;
        const std::string text = std::string(R"({"_unlockLevel": 3, "_backgroundColor": )") + colour + "}";
        EXPECT_FALSE(engine::fromJsonText(text, location, &error));
        EXPECT_NE(error.find("_backgroundColor"), std::string::npos) << error;
        // A bad colour makes the read return false, but the good field beside it is still applied,
        // so a caller that ignores the result holds a partly filled context.
        EXPECT_EQ(location.unlockLevel(), 3);
        EXPECT_TRUE(location.backgroundColor() == engine::Color::white());
    }
}

TEST_F(LocationProgressTest, TheChestStaysPaidAfterARestart) {
    user()->finalizeLogin();
    user()->setAchievement("space_spins", 10);
    user()->setAchievement("space_ship", 20);
    space.collectAchievementPayout();
    const int coins = user()->Coins();
    ASSERT_TRUE(space.achievementPayoutCollected());

    // No explicit save stands between the payout and this read, so the payout itself must have
    // brought the new coins to the preferences.
    const std::string saved = prefs.getString(UserInfo::kUserInfoKey);
    // Stands in for a restart: from here on the profile knows nothing but what the saved text
    // holds.
    UserInfo::resetInstance();
    ASSERT_TRUE(user()->readJsonText(saved));
    user()->finalizeLogin();
    EXPECT_EQ(user()->Coins(), coins);
    EXPECT_TRUE(space.achievementPayoutCollected());
    space.collectAchievementPayout();
    EXPECT_EQ(user()->Coins(), coins);
}

// Replays a kill after each write the chest makes. It sets up its own world instead of using the
// fixture because the journal, which keeps every saved document, must be the active preferences.
TEST(LocationChestReplayTest, AKillAfterAnyWriteOfTheChestPaysItExactlyOnce) {
    JournalPreferences journal;
    engine::Preferences::ScopedInstance scoped{&journal};
    UserInfo::resetInstance();
    MainGame::Content content;
    LocationContext space("Omega Centauri", Location::OMEGA_CENTAURI, 5);
    space.setAchievements({achievement("space_spins", {1, 2, 3, 10}), achievement("space_ship", {1, 2, 3, 20})});
    space.setAchievementPayout(AchievementPayout(5000, 3));
    content.locations = {space};
    auto game = std::make_unique<MainGame>(std::move(content));
    UserInfo* user = UserInfo::instance();
    user->finalizeLogin();
    user->setAchievement("space_spins", 10);
    user->setAchievement("space_ship", 20);
    // Makes the newest document the state with both counters full and the chest still closed. It
    // also ensures that the journal is not empty when 1 is subtracted from its size below.
    user->saveToLocal();
    const int coins = user->Coins();
    const int powerups = user->Powerups();
    const std::size_t before = journal.documents.size() - 1;
    space.collectAchievementPayout();
    // The state just before the chest opened, then every write the chest made.
    const std::vector<std::string> states(journal.documents.begin() + static_cast<long>(before), journal.documents.end());
    // At least the closed state and one write by the chest, or the loop would prove nothing about
    // the payout.
    ASSERT_GE(states.size(), 2u);

    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        UserInfo::resetInstance();
        user = UserInfo::instance();
        ASSERT_TRUE(user->readJsonText(states[i]));
        user->finalizeLogin();
        // What the device holds is either the closed chest or the paid one, never half of it.
        const bool collected = space.achievementPayoutCollected();
        // Coins and the collected mark have to arrive in the same document. Split over two writes,
        // one of the states would show coins without the mark, or the mark without coins.
        EXPECT_EQ(user->Coins(), collected ? coins + 5000 : coins);
        EXPECT_EQ(user->Powerups(), collected ? powerups + 3 : powerups);
        // The player opens it (again) after the restart.
        space.collectAchievementPayout();
        // From a closed state the first call pays and this one must not; from a paid state neither
        // may. Both paths end at exactly one payout.
        space.collectAchievementPayout();
        EXPECT_EQ(user->Coins(), coins + 5000);
        EXPECT_EQ(user->Powerups(), powerups + 3);
    }
    game.reset();
    UserInfo::resetInstance();
    SoundManager::clearSettingsSource();
}
