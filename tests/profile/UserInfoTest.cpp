/*
 * Covers the profile itself: its starting values, level rules, setters, saving, JSON document and
 * support mail. Most tests change the profile through a setter and then look at three places where
 * the effect shows: the events it raises, the recorded analytics and the document in the
 * preferences. Setting experience is the busiest path, since it can raise several levels, notify
 * listeners, log events and save in one call. Tests that put a local object behind a global
 * instance take it away again before the object goes out of scope.
 */
#include "ProfileTestFixture.h"

#include "app/AppSettings.h"
#include "engine/Json.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "online/UUIDManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using velmora::data::UserInfo;

namespace {

// --- new profile and fixed tables ------------------------------------------------------------

TEST_F(ProfileTest, NewProfileStartsWithTheInitialValuesAndAReadyCollect) {
    const UserInfo& u = user();
    EXPECT_EQ(u.Coins(), 100);
    EXPECT_EQ(u.Powerups(), 2);
    EXPECT_EQ(u.Level(), 1);
    EXPECT_EQ(u.Experience(), 0);
    EXPECT_EQ(u.Tickets(), 0);
    EXPECT_EQ(u.PowerPlays(), 0);
    // A next collect time of 0 lies in the past for the clock, which is why collectReady holds at
    // once.
    EXPECT_EQ(u.NextCollect(), 0.0);
    EXPECT_TRUE(u.collectReady());
    EXPECT_TRUE(u.isOstra());
    EXPECT_FALSE(u.ForcePush());
    EXPECT_EQ(u.forceWin(), 0.0f);
    EXPECT_FALSE(u.firstSession());
    EXPECT_FALSE(u.isPurchaser());
    EXPECT_EQ(u.goalManagerContext(), nullptr);
    EXPECT_FALSE(u.LoyaltyStartDate().has_value());
    EXPECT_TRUE(u.AchievementStatsDict().empty());
    EXPECT_STREQ(UserInfo::platform(), "android");
}

TEST(UserInfoTables, LevelRequirementsAndBonuses) {
    struct Row {
        int level, requiredXp, bonusCoins, bonusPowerups, collect;
    };
    // The rows sit at the edges of the rules. Bonus coins are 20 up to level 5, then ten times the
    // level rounded down to a multiple of five, so 14 gives 100 and 38 gives 350. A powerup comes
    // at level 2 and at multiples of five. The collect is 100 plus 5 per level. Required XP stops
    // rising at 400000 from level 39.
    const Row rows[] = {
        {1, 100, 20, 0, 105},      {2, 200, 20, 1, 110},      {4, 500, 20, 0, 120},
        {5, 800, 20, 1, 125},      {6, 1100, 50, 0, 130},     {9, 2250, 50, 0, 145},
        {10, 2750, 100, 1, 150},   {14, 8500, 100, 0, 170},   {15, 12000, 150, 1, 175},
        {20, 55000, 200, 1, 200},  {38, 380000, 350, 0, 290}, {39, 400000, 350, 0, 295},
        {40, 400000, 400, 1, 300}, {75, 400000, 750, 1, 475},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_EQ(UserInfo::requiredXpFor(r.level), r.requiredXp);
        EXPECT_EQ(UserInfo::levelUpBonusCoinsFor(r.level), r.bonusCoins);
        EXPECT_EQ(UserInfo::levelUpBonusPowerupsFor(r.level), r.bonusPowerups);
        EXPECT_EQ(UserInfo::collectBonusAmountFor(r.level), r.collect);
    }
    EXPECT_EQ(UserInfo::XP_THRESHOLDS.size(), 40u);
    // Entry 13 holds 6000 while level 14 needs 8500, which fits a table indexed by the level
    // itself and not by level minus one. Forty entries then end at level 39.
    EXPECT_EQ(UserInfo::XP_THRESHOLDS[13], 6000);
    EXPECT_EQ(UserInfo::XP_THRESHOLDS[28], 180000);
}

TEST_F(ProfileTest, ExperiencePercentageIsThePartOfTheLevelDone) {
    user().setLevel(2);
    // Level 2 needs 200 XP, so 50 is a quarter of it. The value also stays low enough not to
    // trigger a level-up.
    user().setExperience(50);
    EXPECT_FLOAT_EQ(user().experiencePercentage(), 0.25f);
}

// --- level-ups ---------------------------------------------------------------------------------

struct LevelUpCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits or
    // underscores.
    const char* what;
    // startXp has to stay below what startLevel requires, or the setup would already level up
    // before the bet.
    int startLevel, startXp, bet;
    int level, xp;
    // Expected after the bet: 8 when the level it ends on is 3 or 8, otherwise 0 in these cases.
    float forceWin;
};

class LevelUpTest : public ProfileTest, public ::testing::WithParamInterface<LevelUpCase> {};

TEST_P(LevelUpTest, BetExperienceLeavesLevelsAndReportsTheLastOneOnce) {
    const LevelUpCase& c = GetParam();
    // Level first, then experience, because the experience setter checks its value against the
    // current level.
    user().setLevel(c.startLevel);
    user().setExperience(c.startXp);
    std::vector<int> levelUps;
    // The listener is part of the condition under test: without one, a level-up neither forces a
    // win nor logs its event.
    user().LevelUpEvent.add([&](int level) { levelUps.push_back(level); });
    // Drops whatever the setup logged, so the counts below belong to the bet alone.
    analytics->clear();

    user().setExperience(user().Experience() + c.bet);

    EXPECT_EQ(user().Level(), c.level);
    EXPECT_EQ(user().Experience(), c.xp);
    EXPECT_EQ(user().forceWin(), c.forceWin);
    // A chain calls the listener once, with the final level, and not once for each level passed.
    EXPECT_EQ(levelUps, std::vector<int>{c.level});
    ASSERT_EQ(analytics->count("LevelUp"), 1u);
    EXPECT_EQ(analytics->last("LevelUp")->parameter("level"), std::to_string(c.level));
}

// Leftover XP carries over: 790 + 100 is 890, and level 5 takes 800, leaving 90. The chain from 1
// to 5 spends 100, 200, 300 and 500, exactly 1100. In the last case 399999 + 400001 is 800000,
// which pays for two levels at 400000 each.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelUpTest,
    ::testing::Values(LevelUpCase{"OneToTwo", 1, 90, 10, 2, 0, 0},
                      LevelUpCase{"FiveToSixWithRemainder", 5, 790, 100, 6, 90, 0},
                      LevelUpCase{"ReachingThreeForcesAWin", 2, 199, 1, 3, 0, 8},
                      LevelUpCase{"ReachingEightForcesAWin", 7, 1399, 1, 8, 0, 8},
                      LevelUpCase{"ReachingNineDoesNot", 8, 1799, 1, 9, 0, 0},
                      LevelUpCase{"ChainOneToFive", 1, 0, 1100, 5, 0, 0},
                      // Only the last level of a chain counts, so passing through 3 forces nothing.
                      LevelUpCase{"ChainThroughThree", 2, 0, 500, 4, 0, 0},
                      LevelUpCase{"RequirementStaysFlatPastThirtyNine", 40, 399999, 400001, 42, 0, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ProfileTest, WithoutLevelUpListenersTheLevelStillRisesButNothingIsReported) {
    user().setLevel(2);
    user().setExperience(199);
    std::vector<int> levelsSeen;
    // This listens for general updates, not for level-ups, so it does not count as a level-up
    // listener.
    user().UserInfoUpdatedEvent.add([&] { levelsSeen.push_back(user().Level()); });
    user().setExperience(200);
    EXPECT_EQ(user().Level(), 3);
    // Reaching level 3 would force a win of 8 if a level-up listener were registered.
    EXPECT_EQ(user().forceWin(), 0.0f);
    EXPECT_EQ(analytics->count("LevelUp"), 0u);
    // The level-up step itself notifies, before the setter does.
    ASSERT_FALSE(levelsSeen.empty());
    EXPECT_EQ(levelsSeen.front(), 3);
}

TEST_F(ProfileTest, MilestoneLevelsLogTheirEventRightAfterLevelUpWithTheSameValues) {
    // One purchase and one login make both flags read "True" in the events; on a new profile both
    // are false.
    user().setPurchases(1);
    user().setLogins(1);
    // The listener does nothing, but it has to be there for the level-up to be logged at all.
    user().LevelUpEvent.add([](int) {});
    for (const auto& [level, milestone] : {std::pair{10, "Level_Ten"}, std::pair{20, "Level_Twenty"}}) {
        SCOPED_TRACE(milestone);
        user().setLevel(level - 1);
        // One XP short of the next level, so adding 1 below crosses it: 2249 becomes 2250 and
        // level 9 turns into 10.
        user().setExperience(UserInfo::requiredXpFor(level - 1) - 1);
        analytics->clear();
        user().setExperience(user().Experience() + 1);
        // The whole list is compared, so an extra event or a swapped order fails as well.
        ASSERT_EQ(analytics->eventNames(), (std::vector<std::string>{"LevelUp", milestone}));
        const AnalyticsParameters expected = {
            {"level", std::to_string(level)}, {"purchaser", "True"}, {"firstsession", "True"}};
        EXPECT_EQ(analytics->entries[0].parameters, expected);
        EXPECT_EQ(analytics->entries[1].parameters, expected);
    }
}

// --- setters -----------------------------------------------------------------------------------

TEST_F(ProfileTest, SettersNotifyAndSaveAsEachPropertyRequires) {
    struct Row {
        const char* property;
        std::function<void(UserInfo&)> set;
        int updates;  // the setter's own notification plus the one of its save
        bool saves;
    };
    // The values avoid side effects: 10 XP is far below the 100 that level 1 needs, so no level-up
    // adds notifications of its own. Tickets raise their own event instead of the general one, and
    // the name and the double-dip flag raise no general update either.
    const Row rows[] = {
        {"Email", [](UserInfo& u) { u.setEmail("kim@example.com"); }, 2, true},
        {"OptIn", [](UserInfo& u) { u.setOptIn(true); }, 2, true},
        {"Coins", [](UserInfo& u) { u.setCoins(250); }, 2, true},
        {"Experience", [](UserInfo& u) { u.setExperience(10); }, 2, true},
        {"Powerups", [](UserInfo& u) { u.setPowerups(5); }, 2, true},
        {"Version", [](UserInfo& u) { u.setVersion(120); }, 1, false},
        {"Level", [](UserInfo& u) { u.setLevel(4); }, 1, false},
        {"PowerPlays", [](UserInfo& u) { u.setPowerPlays(10); }, 1, false},
        {"NextCollect", [](UserInfo& u) { u.setNextCollect(5.0); }, 1, false},
        {"Logins", [](UserInfo& u) { u.setLogins(3); }, 1, false},
        {"Plays", [](UserInfo& u) { u.setPlays(3); }, 1, false},
        {"Collects", [](UserInfo& u) { u.setCollects(3); }, 1, false},
        {"TotalSpend", [](UserInfo& u) { u.setTotalSpend(3); }, 1, false},
        {"TotalEarn", [](UserInfo& u) { u.setTotalEarn(3); }, 1, false},
        {"Purchases", [](UserInfo& u) { u.setPurchases(3); }, 1, false},
        {"Collections", [](UserInfo& u) { u.setCollections({}); }, 1, false},
        {"Tickets", [](UserInfo& u) { u.setTickets(3); }, 0, false},
        {"Name", [](UserInfo& u) { u.setName("Kim"); }, 0, false},
        {"DoubleDipUsed", [](UserInfo& u) { u.setDoubleDipUsed(1); }, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.property);
        UserInfo::resetInstance();
        // A document saved by an earlier row would make hasKey true for a setter that does not
        // save.
        prefs.deleteAll();
        int updates = 0;
        user().UserInfoUpdatedEvent.add([&] { ++updates; });
        r.set(user());
        EXPECT_EQ(updates, r.updates);
        EXPECT_EQ(prefs.hasKey(UserInfo::kUserInfoKey), r.saves);
        if (r.saves) {
            // What was stored must match the profile as it stands after the setter, so nothing may
            // change once the save is done.
            EXPECT_EQ(savedDocument(), user().toJsonText());
        }
    }
}

TEST_F(ProfileTest, NameAndDoubleDipAreKeptUnderTheirOwnPreferenceKeys) {
    user().setName("Kim");
    user().setDoubleDipUsed(1);
    // Both values are written by their setters at once, without a save of the whole document.
    EXPECT_EQ(prefs.getString(UserInfo::kUsernameKey), "Kim");
    EXPECT_EQ(prefs.getInt(UserInfo::kDoubleDipUsedKey), 1);
    EXPECT_EQ(user().Name(), "Kim");
    EXPECT_EQ(user().DoubleDipUsed(), 1);
}

TEST_F(ProfileTest, TicketsReportTheChangeEvenWhenItIsNegative) {
    std::vector<int> gained;
    user().TicketsUpdatedEvent.add([&](int amount) { gained.push_back(amount); });
    user().setTickets(10);
    user().setTickets(13);
    user().setTickets(5);
    // Each entry is the new value minus the old one: 0 to 10, 10 to 13, then 13 to 5.
    EXPECT_EQ(gained, (std::vector<int>{10, 3, -8}));
    EXPECT_EQ(user().Tickets(), 5);
}

// --- saving ------------------------------------------------------------------------------------

TEST_F(ProfileTest, SaveCountsTheRevisionAndEveryTwentyFifthOrdinarySaveRestartsTheCount) {
    for (int i = 1; i <= 24; ++i) user().save(false);
    EXPECT_EQ(user().saveCount(), 24);
    EXPECT_EQ(user().Plays(), 24);
    user().save(false);
    // The 25th ordinary save sets the count back to 0, while Plays goes on rising.
    EXPECT_EQ(user().saveCount(), 0);
    // A forced save reaches the server anyway and leaves the count alone.
    user().save(false);
    user().save(true);
    // Only the ordinary save after the restart is counted here. Plays takes in every save: 25,
    // then one ordinary and one forced, makes 27.
    EXPECT_EQ(user().saveCount(), 1);
    EXPECT_EQ(user().Plays(), 27);
    auto stored = engine::parseJson(savedDocument());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["plays"], 27);
}

TEST_F(ProfileTest, SavingWithoutAPreferenceStoreOnlyCounts) {
    // Hides the fixture's store for the rest of this test; prefs itself can still be inspected
    // directly.
    engine::Preferences::ScopedInstance none(nullptr);
    user().setCoins(300);
    // Setting coins saves, and the save raises Plays even though there is nowhere to write the
    // document.
    EXPECT_EQ(user().Plays(), 1);
    EXPECT_FALSE(prefs.hasKey(UserInfo::kUserInfoKey));
}

TEST_F(ProfileTest, TheDeviceCopyPacksTheLiveCountersOnceTheStoredOnesAreUnpacked) {
    // The counters set below reach the stored document only because login has been completed
    // first.
    user().finalizeLogin();
    user().setAchievement("rater_close", 1);
    user().setAchievement("classic_spins", 12);
    auto stored = engine::parseJson(savedDocument());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["achievementStats"], R"({"classic_spins":12,"rater_close":1})");
}

// --- the document ------------------------------------------------------------------------------

TEST_F(ProfileTest, DocumentHasTheDocumentFieldsInOrder) {
    const engine::Json doc = user().toJson();
    std::vector<std::string> keys;
    for (const auto& item : doc.items()) keys.push_back(item.key());
    // The order is part of the check, so a new field needs its place both in the document and in
    // this list.
    const std::vector<std::string> expected = {
        "forcePush",   "username",         "email",          "optIn",      "version",
        "coins",       "tickets",          "level",          "experience", "powerups",
        "powerPlays",  "nextCollect",      "logins",         "plays",      "collects",
        "totalSpend",  "totalEarn",        "purchases",      "isOstra",    "loyaltyStartDate",
        "collections", "achievementStats", "dailyGoalsStats", "claimedBroadcasts", "roundInFlight"};
    EXPECT_EQ(keys, expected);
    // The claimed broadcasts are a text that holds a JSON array, not an array themselves.
    EXPECT_EQ(doc["claimedBroadcasts"], "[]");
    // Absent texts are empty strings and the collections object is always there.
    EXPECT_EQ(doc["username"], "");
    EXPECT_EQ(doc["loyaltyStartDate"], "");
    EXPECT_EQ(doc["isOstra"], true);
    // Compared as dumped text, so the order of the two keys counts as well.
    EXPECT_EQ(engine::dumpJson(doc["collections"]), R"({"_timedChallengeProgress":[],"_tags":[]})");
}

TEST_F(ProfileTest, ADocumentRoundTripsThroughASecondProfile) {
    user().setCoins(123456);
    user().setLevel(17);
    // A millisecond time far beyond the 32-bit range, which must come back from the text without
    // losing a digit.
    user().setNextCollect(1'797'998'400'000.0);
    Collections collections;
    collections.setTags({"vip", "tester"});
    collections.timedChallengeProgress().push_back(
        engine::Json{{"id", "wk1"}, {"bl", 2}, {"p", 40}, {"cUtc", 0}, {"bUrl", ""}, {"c", 1}});
    user().setCollections(collections);
    user().setAchievement("tree_spins", 9);

    // A separate object and not the shared instance, so reading into it cannot touch the profile
    // it is compared with.
    UserInfo copy;
    ASSERT_TRUE(copy.readJsonText(user().toJsonText()));
    EXPECT_EQ(copy.toJsonText(), user().toJsonText());
    EXPECT_EQ(copy.NextCollect(), 1'797'998'400'000.0);
    EXPECT_EQ(copy.Collections(), collections);
}

TEST_F(ProfileTest, ReadingADocumentKeepsWhatItLacksOrGetsWrong) {
    user().setEmail("kim@example.com");
    std::string error;
    // False does not mean that nothing was read. Coins and level are taken over, the email of the
    // wrong type keeps its old value and is named in the error, and the unknown key is passed
    // over.
    EXPECT_FALSE(user().readJsonText(R"({"coins":5000,"level":12,"email":42,"somethingNew":true})", &error));
    EXPECT_NE(error.find("email"), std::string::npos);
    EXPECT_EQ(user().Coins(), 5000);
    EXPECT_EQ(user().Level(), 12);
    EXPECT_EQ(user().Email(), "kim@example.com");
    EXPECT_EQ(user().Powerups(), 2);
    // Text that does not parse at all changes nothing, so the coins read before are still there.
    EXPECT_FALSE(user().readJsonText("not json"));
    EXPECT_EQ(user().Coins(), 5000);
}

TEST_F(ProfileTest, LoyaltyStartDateReadsTheServerTextsAndFallsBackToTheEarliestDate) {
    struct Row {
        const char* text;
        const char* expected;
    };
    // An offset is converted to UTC, so 09:05 at +02:00 becomes 07:05. Slash dates put the month
    // first and use a twelve-hour clock, where 12 AM is midnight. Words and impossible days such
    // as 30 February give the earliest date.
    const Row rows[] = {
        {"2025-03-07", "2025-03-07T00:00:00.000Z"},
        {"2025-03-07T09:05:30.25Z", "2025-03-07T09:05:30.250Z"},
        {"2025-03-07T09:05:00+02:00", "2025-03-07T07:05:00.000Z"},
        {"3/7/2025 9:05:00 PM", "2025-03-07T21:05:00.000Z"},
        {"12/31/2024 12:00:00 AM", "2024-12-31T00:00:00.000Z"},
        {"next tuesday", "0001-01-01T00:00:00.000Z"},
        {"2025-02-30", "0001-01-01T00:00:00.000Z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Reading succeeds even when the date text makes no sense; the fallback date is the only
        // sign of it.
        ASSERT_TRUE(user().readJson(engine::Json{{"loyaltyStartDate", r.text}}));
        auto date = user().LoyaltyStartDate();
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toString(), r.expected);
    }
}

// --- device and support ------------------------------------------------------------------------

class RecordingAppInfo : public engine::AppInfo {
public:
    std::string version() const override { return "1.2.0"; }
    std::filesystem::path dataDirectory() override { return std::filesystem::temp_directory_path(); }
    int targetFrameRate() const override { return 60; }
    void setTargetFrameRate(int) override {}
    int sleepTimeout() const override { return kSleepSystemSetting; }
    void setSleepTimeout(int) override {}
    // Keeps the address for the test to inspect instead of opening a mail program, and reports
    // success.
    bool openURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

// The identity the game keys the player with, as a previous run left it in the preferences.
void storeDeviceIdentity(engine::Preferences& prefs, const std::string& identity) {
    prefs.setString(UUIDManager::DEVICE_IDENTITY_KEY, identity);
    prefs.setString(UUIDManager::DEVICE_SECRET_KEY, std::string(43, 'A'));
    // Drops the identity held in memory, so that init takes up the one just written to the
    // preferences.
    UUIDManager::resetDevice();
    UUIDManager manager;
    // A failed ASSERT leaves only this helper; the calling test would still run on.
    ASSERT_TRUE(manager.init());
}

TEST_F(ProfileTest, SupportMailCarriesTheDeviceIdentityInItsSubject) {
    storeDeviceIdentity(prefs, "a1b2-c3.d4");
    RecordingAppInfo app;
    // The global instance now points at a local object, so it must be cleared before this test
    // returns.
    engine::AppInfo::setInstance(&app);

    user().sendEmail();

    // Cleared before the ASSERT below, which returns from the test when it fails and would leave
    // the pointer to a dead object.
    engine::AppInfo::setInstance(nullptr);
    UUIDManager::resetDevice();
    ASSERT_EQ(app.urls.size(), 1u);
    // Spaces in the subject are written as %20, while the hyphen and the dot of the identity stay
    // as they are.
    EXPECT_EQ(app.urls[0], "mailto:" + AppSettings::instance()->supportEmail() +
                               "?subject=Help%20Request%20-%20a1b2-c3.d4");
}

TEST_F(ProfileTest, TheDeviceIsTheGamesOwnIdentityAndTheModelComesFromThePlatform) {
    UUIDManager::resetDevice();
    // Without a loaded identity the device is an empty text, not an error.
    EXPECT_EQ(user().Device(), "");
    storeDeviceIdentity(prefs, "device-42");
    EXPECT_EQ(user().Device(), "device-42");
    // Forgets the identity again, so it does not carry over into later tests.
    UUIDManager::resetDevice();

    engine::FakeDeviceInfo device;
    engine::DeviceInfo::setInstance(&device);
    // An EXPECT and not an ASSERT, so the instance is cleared on the next line even if the text
    // differs.
    EXPECT_EQ(user().DeviceModel(), "Test Device - Test OS 1.0");
    engine::DeviceInfo::setInstance(nullptr);
}

}  // namespace
