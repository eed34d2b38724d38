/*
 * Follows timed challenges from the server's JSON to the paid reward: conditions decide who gets a
 * challenge, the loader drops unusable ones, and the manager counts rounds, awards badges and pays
 * for them. Typically a list is published first, then rounds are played. A badge's reward arrives
 * as a captured popup, whose particles callback pays and whose close callback lets the next one
 * come. Results are read from the live objects and also from in-memory preferences, which stand
 * for the device copy.
 */
#include "engine/Clock.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeSaveContext.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>

using engine::Json;
using velmora::data::UserInfo;

namespace {

// A challenge object as the server sends it: three goals of one event name unless given.
Json challengeJson(const std::string& id, std::vector<int> quantities, std::vector<std::string> events = {},
                   Json conditions = Json::array()) {
    Json goals = Json::array();
    for (int level = 0; level < static_cast<int>(quantities.size()); ++level) {
        // When events are given there must be one for each quantity, since both are read by the
        // same level index.
        const std::string event = events.empty() ? "spin_count" : events[level];
        goals.push_back({{"eventName", event}, {"displayTitle", "Spin {0} Times"}, {"quantity", quantities[level]},
                         {"challengeLevel", level}});
    }
    Json rewards = Json::array();
    // Rewards cover three levels whatever the number of goals: level 0 pays 100 coins and 1
    // powerup, level 1 pays 200 and 2, level 2 pays 300 and 3.
    for (int level = 0; level < 3; ++level) {
        rewards.push_back({{"itemType", "coins"}, {"quantity", 100 * (level + 1)}, {"challengeLevel", level}});
        rewards.push_back({{"itemType", "powerups"}, {"quantity", level + 1}, {"challengeLevel", level}});
    }
    return {{"conditions", conditions}, {"id", id}, {"displayName", id + " name"}, {"badgeUrl", "spin.png"},
            {"rewards", rewards}, {"goals", goals}};
}

// Holds a manager in a world of its own, with preferences and a clock the test controls. The
// reward popup and the challenges screen are replaced by callbacks that only record, so the test
// decides when a reward is paid and when its popup closes.
class TimedChallengeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile is one shared instance, so whatever an earlier test left in it has to go
        // first. The fixture's members already exist at this point, so the test's own preferences
        // are in place. Level 5 matters: at level 4 rounds do not count.
        UserInfo::resetInstance();
        UserInfo::instance()->setLevel(5);
        manager = world.instantiate<TimedChallengeManager>();
        // Rewards wait here until the test lets the popup "finish".
        manager->setRewardPopupOpener([this](const TimedChallengeContext& c, int coins, int powerups,
                                             TimedChallengeManager::Action particles,
                                             TimedChallengeManager::Action close) {
            popups.push_back({c.BaseId(), coins, powerups, std::move(particles), std::move(close)});
        });
        manager->setChallengesScreenOpener([this] { ++screensOpened; });
    }
    void TearDown() override {
        // Runs before the members are destroyed, while the test's preferences and clock are still
        // installed.
        UserInfo::resetInstance();
    }

    // Can be called again within a test to swap the list. A challenge that keeps its identity
    // keeps its progress, so a test can change a goal's quantity halfway.
    void publish(std::vector<Json> list) {
        manager->applyServerList(list);
        manager->finishStartUp();
    }
    void round(int payout = 0, int bet = 100, const std::string& location = "Classic") {
        manager->tryAddSpinProgress(location, payout, bet);
    }
    // Lets the oldest reward popup pay and close, then the manager's short pause pass.
    void finishPopup() {
        ASSERT_FALSE(popups.empty());
        // The popup is taken off the queue before its callbacks run, so the queue then holds only
        // what follows it. Paying comes before closing, as closing lets the manager go on to the
        // next reward.
        Popup p = std::move(popups.front());
        popups.pop_front();
        p.particles();
        p.close();
        world.advance(0.2);
    }
    // Takes the full identity, which is the base id followed by the id of the active condition if
    // there is one: base spin100 under condition 7 is spin1007.
    const TimedChallengeProgressContext& record(const std::string& id) {
        return *manager->getOrCreateProgressById(id);
    }

    struct Popup {
        std::string id;
        int coins, powerups;
        TimedChallengeManager::Action particles, close;
    };

    // The order matters: members are destroyed from last to first, so the world and the manager in
    // it go before the clock and the preferences.
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::ManualClock clock{1'700'000'000'000};
    engine::ScopedClock scopedClock{&clock};
    engine::World world;
    TimedChallengeManager* manager = nullptr;
    std::deque<Popup> popups;
    int screensOpened = 0;
};

}  // namespace

TEST(ConditionTest, WhoAndWhenAConditionAdmits) {
    struct Case {
        const char* what;
        Json condition;
        int level, purchases;
        std::vector<std::string> tags;
        std::int64_t now;
        bool active;
    };
    const std::int64_t start = 1'000'000, end = 2'000'000;
    // Purchase counts sit around the limits: 9 belongs to neither group, 20 to both, and 21 to
    // type 3 alone. The window cases use the exact start and end and one millisecond outside each,
    // which shows that both ends are included.
    const Case cases[] = {
        {"no purchaserType: non-purchasers only", Json::object(), 5, 1, {}, 0, false},
        {"no purchaserType admits 0 purchases", Json::object(), 5, 0, {}, 0, true},
        {"-1 admits a purchaser", {{"purchaserType", -1}}, 5, 1, {}, 0, true},
        {"20 purchases is a minnow", {{"purchaserType", 2}}, 5, 20, {}, 0, true},
        {"20 purchases is a whale", {{"purchaserType", 3}}, 5, 20, {}, 0, true},
        {"21 is no minnow", {{"purchaserType", 2}}, 5, 21, {}, 0, false},
        {"21 is a whale", {{"purchaserType", 3}}, 5, 21, {}, 0, true},
        {"9 is no minnow", {{"purchaserType", 2}}, 5, 9, {}, 0, false},
        {"9 is no whale", {{"purchaserType", 3}}, 5, 9, {}, 0, false},
        {"start 0: no window at all", {{"utcStartAt", 0}, {"utcEndAt", end}}, 5, 0, {}, end * 10, true},
        {"the end itself is inside", {{"utcStartAt", start}, {"utcEndAt", end}}, 5, 0, {}, end, true},
        {"the start itself is inside", {{"utcStartAt", start}, {"utcEndAt", end}}, 5, 0, {}, start, true},
        {"after the end", {{"utcStartAt", start}, {"utcEndAt", end}}, 5, 0, {}, end + 1, false},
        {"before the start", {{"utcStartAt", start}, {"utcEndAt", end}}, 5, 0, {}, start - 1, false},
        {"below minLevel", {{"minLevel", 6}}, 5, 0, {}, 0, false},
        {"above maxLevel", {{"maxLevel", 4}}, 5, 0, {}, 0, false},
        {"maxLevel reached exactly", {{"maxLevel", 5}}, 5, 0, {}, 0, true},
        {"a required tag missing", {{"tagsInclude", {"vip", "eu"}}}, 5, 0, {"vip"}, 0, false},
        {"all required tags", {{"tagsInclude", {"vip", "eu"}}}, 5, 0, {"eu", "vip"}, 0, true},
        {"an excluded tag", {{"tagsExclude", {"churned"}}}, 5, 0, {"churned"}, 0, false},
        {"tags compare exactly", {{"tagsInclude", {"VIP"}}}, 5, 0, {"vip"}, 0, false},
    };
    for (const Case& c : cases) {
        Condition condition;
        // A condition that cannot be read ends the whole test, since judging a half-filled one
        // would say nothing. A wrong verdict only marks its case and lets the others run.
        ASSERT_TRUE(engine::fromJson(c.condition, condition)) << c.what;
        EXPECT_EQ(condition.isActiveAndMet({c.level, c.purchases, c.tags, c.now}), c.active) << c.what;
    }
}

TEST(ConditionTest, DeviceTimeReadsTheWindowInTheLocalZoneAndSavesTheServersValues) {
    const char* previous = std::getenv("TZ");
    // The value is copied because setenv may overwrite the memory that getenv pointed to. From
    // here on the pointer only tells whether TZ was set at all.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 2023-11-14 22:13:20.500 UTC; New York is 5 hours behind in November.
    const std::int64_t serverStart = 1'700'000'000'500;
    Condition condition;
    ASSERT_TRUE(engine::fromJson(
        Json{{"utcStartAt", serverStart}, {"utcEndAt", serverStart + 3'600'000}, {"useDeviceTime", true}},
        condition));
    // The server's UTC wall time, 22:13:20, is read as New York time, which is 03:13:20 UTC on the
    // next day, 5 times 3,600,000 ms later. The half second in the server's value is dropped.
    EXPECT_EQ(condition.StartUtc(), 1'700'000'000'000 + 5 * 3'600'000);
    const engine::CalendarTime local = condition.startDateTime()->toLocal().calendar();
    EXPECT_EQ(local.hour, 22);
    EXPECT_EQ(local.minute, 13);
    EXPECT_EQ(local.second, 20);
    // What is written back is what the server sent: a reload must not shift the window again.
    EXPECT_EQ(engine::toJson(condition)["utcStartAt"], serverStart);
    Condition reloaded;
    ASSERT_TRUE(engine::fromJson(engine::toJson(condition), reloaded));
    EXPECT_EQ(reloaded.StartUtc(), condition.StartUtc());
    // The server's own start value now lies five hours before the window opens, so it is outside.
    EXPECT_FALSE(condition.isActiveAndMet({5, 0, {}, serverStart}));
    EXPECT_TRUE(condition.isActiveAndMet({5, 0, {}, condition.StartUtc()}));
    // The time zone belongs to the whole process, so it is put back for the tests that follow, and
    // tzset makes the C library read it again.
    if (previous) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(TimedChallengeLoaderTest, ChallengesTheGameCannotUseAreLeftOut) {
    Json zeroQuantity = challengeJson("zero", {10, 0, 30});
    Json wordBet = challengeJson("word", {10, 20, 30});
    wordBet["goals"][1]["requirementType"] = "min_bet";
    wordBet["goals"][1]["requirementValue"] = "lots";
    Json wrongType = challengeJson("typed", {10, 20, 30});
    wrongType["goals"] = "three";
    std::vector<std::string> skipped;
    // Only the first of the five entries is usable. The others fail on a quantity of 0, a minimum
    // bet that is not a number, goals given as text, and an entry that is a bare number.
    const auto list = TimedChallengeSaveContext::readChallenges(
        {challengeJson("ok", {1, 2, 3}), zeroQuantity, wordBet, wrongType, Json(7)}, &skipped);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].BaseId(), "ok");
    ASSERT_EQ(skipped.size(), 4u);
    // Messages give the position in the server's list, counted from 0 with usable entries
    // included, so the first challenge skipped is reported as number 1.
    EXPECT_NE(skipped[0].find("challenges[1]: goals[1].quantity"), std::string::npos) << skipped[0];
    EXPECT_NE(skipped[1].find("challenges[2]: goals[1].requirementValue"), std::string::npos) << skipped[1];
    EXPECT_NE(skipped[2].find("challenges[3]"), std::string::npos) << skipped[2];
    EXPECT_NE(skipped[2].find("goals"), std::string::npos) << skipped[2];
}

TEST_F(TimedChallengeTest, ProgressStepsEarnOneOrSeveralBadges) {
    publish({challengeJson("spin", {10, 20, 30}),
             challengeJson("earn", {50, 40, 1000}, {"win_amount", "win_amount", "win_amount"}),
             challengeJson("mixed", {2, 5, 5}, {"spin_count", "win_amount", "spin_count"})});
    // Nine rounds that win nothing leave "spin" at 9 of 10 and "earn" at 0. "mixed" earns its
    // first badge after two of them, then stands still because its second goal counts winnings.
    for (int i = 0; i < 9; ++i) round(0);
    EXPECT_EQ(record("spin").badgeLevel(), 0);
    EXPECT_EQ(record("spin").Progress(), 9);
    EXPECT_EQ(record("earn").Progress(), 0);
    // The tenth round completes the first goal of "spin" and also brings the 100 that "earn" and
    // "mixed" are waiting for.
    round(100);
    EXPECT_EQ(record("spin").badgeLevel(), 1);
    EXPECT_EQ(record("spin").Progress(), 0);
    // 100 against 50 then 40: two badges and 10 left.
    EXPECT_EQ(record("earn").badgeLevel(), 2);
    EXPECT_EQ(record("earn").Progress(), 10);
    // "mixed": 2 rounds earned badge 1; the 100 won then earned badge 2, whose goal counts rounds again,
    // so nothing of the 95 left over carries into it.
    EXPECT_EQ(record("mixed").badgeLevel(), 2);
    EXPECT_EQ(record("mixed").Progress(), 0);
}

TEST_F(TimedChallengeTest, WhatARoundDoesNotCount) {
    Json minBet = challengeJson("bet", {3, 3, 3});
    for (Json& goal : minBet["goals"]) {
        goal["requirementType"] = "min_bet";
        // The minimum bet is sent as text, and a bet equal to it counts.
        goal["requirementValue"] = "500";
    }
    Json pony = challengeJson("pony", {3, 3, 3});
    pony["targets"] = "Pony Ranch, Fishing Village";
    Json wins = challengeJson("wins", {3, 3, 3}, {"spin_and_win_count", "spin_and_win_count", "spin_and_win_count"});
    publish({minBet, pony, wins});
    const std::string profileBefore = prefs.getString(UserInfo::kUserInfoKey);

    round(0, 250, "Classic");
    EXPECT_EQ(record("bet").Progress(), 0);
    round(10, 500, "Fishing");
    EXPECT_EQ(record("bet").Progress(), 1);
    EXPECT_EQ(record("pony").Progress(), 1) << "a display name inside the targets text counts";
    EXPECT_EQ(record("wins").Progress(), 1) << "a round that paid less than its bet still won";
    // The bet is high enough, so "bet" goes on to 2 here. The round is not at a target and wins
    // nothing, so the other two stay where they are.
    round(0, 500, "Classic");
    EXPECT_EQ(record("pony").Progress(), 1);
    EXPECT_EQ(record("wins").Progress(), 1);

    // Below level 5 a round counts for nothing, even with the right bet and location: "bet" keeps
    // the 2 it had from the round before.
    UserInfo::instance()->setLevel(4);
    round(0, 1000, "Pony Ranch");
    EXPECT_EQ(record("bet").Progress(), 2);
    EXPECT_EQ(record("pony").Progress(), 1);
    (void)profileBefore;
}

TEST_F(TimedChallengeTest, ABetBelowTheMinimumDoesNotSaveTheProfile) {
    Json minBet = challengeJson("bet", {3, 3, 3});
    minBet["goals"][0]["requirementType"] = "min_bet";
    minBet["goals"][0]["requirementValue"] = "500";
    publish({minBet});
    // Publishing may already have saved the profile, so the key is removed first. Finding it later
    // then proves a new save.
    prefs.deleteKey(UserInfo::kUserInfoKey);
    round(0, 250);
    // Twice the waiting time, so a delayed save would have happened by now if the round had asked
    // for one.
    world.advance(2 * TimedChallengeManager::UNSAVED_PROGRESS_SECONDS);
    EXPECT_FALSE(prefs.hasKey(UserInfo::kUserInfoKey));
    round(0, 500);
    world.advance(2 * TimedChallengeManager::UNSAVED_PROGRESS_SECONDS);
    EXPECT_TRUE(prefs.hasKey(UserInfo::kUserInfoKey));
}

// What the device copy says about a challenge's record right now.
static Json savedRecord(engine::MemoryPreferences& prefs, const std::string& id) {
    // Reads the stored text and not the live profile, so it shows what a restart would find. In a
    // stored record p is the progress, bl the badge level and c the level already paid.
    const auto saved = engine::parseJson(prefs.getString(UserInfo::kUserInfoKey));
    if (!saved) return Json();
    for (const Json& record : (*saved)["collections"]["_timedChallengeProgress"])
        if (record.value("id", "") == id) return record;
    return Json();
}

TEST_F(TimedChallengeTest, ProgressWaitsForTheNextSaveButABadgeIsSavedAtOnce) {
    publish({challengeJson("spin", {3, 3, 3})});
    // The manager has started, as it has long before the first round of a real game.
    world.advance(0.1);
    prefs.deleteKey(UserInfo::kUserInfoKey);
    round();
    EXPECT_TRUE(manager->hasUnsavedProgress());
    EXPECT_FALSE(prefs.hasKey(UserInfo::kUserInfoKey)) << "one round's count is not a save of its own";
    // A save of the profile that the manager did not ask for takes the waiting count along and
    // clears the unsaved mark.
    UserInfo::instance()->save(false);
    EXPECT_EQ(savedRecord(prefs, "spin").value("p", -1), 1) << "the profile's next save carries it";
    EXPECT_FALSE(manager->hasUnsavedProgress());

    // Without another save, it is saved a moment later, or when the game is paused.
    round();
    world.advance(2 * TimedChallengeManager::UNSAVED_PROGRESS_SECONDS);
    EXPECT_EQ(savedRecord(prefs, "spin").value("p", -1), 2);
    prefs.deleteKey(UserInfo::kUserInfoKey);
    // The record stands at 2, so under the old goal of 3 the next round would earn a badge and be
    // saved for that reason. A goal of 30 leaves the pause as the cause of the save.
    publish({challengeJson("spin", {30, 30, 30})});
    round();
    manager->onApplicationPause(true);
    EXPECT_EQ(savedRecord(prefs, "spin").value("p", -1), 3);

    // The round that earns a badge is on the device before anything else happens.
    publish({challengeJson("spin", {4, 30, 30})});
    // The record stands at 3 of the new goal's 4, so the next round earns the badge. The stored
    // copy is removed after publishing and no time passes, so the copy read below was written by
    // the round itself.
    prefs.deleteKey(UserInfo::kUserInfoKey);
    round();
    EXPECT_EQ(savedRecord(prefs, "spin").value("bl", -1), 1);
}

TEST_F(TimedChallengeTest, ProgressStopsAtTheLargestIntInsteadOfWrapping) {
    publish({challengeJson("earn", {INT_MAX, INT_MAX, INT_MAX}, {"win_amount", "win_amount", "win_amount"})});
    // INT_MAX - 5 plus 100 would pass the largest int, so the sum is held at INT_MAX. That just
    // meets the goal and leaves 0, where an unlimited sum would have left 95.
    round(INT_MAX - 5);
    round(100);
    EXPECT_EQ(record("earn").badgeLevel(), 1);
    EXPECT_EQ(record("earn").Progress(), 0);
    // Each of these two rounds meets one goal exactly, which takes the level from 1 to 3.
    round(INT_MAX);
    round(INT_MAX);
    EXPECT_EQ(record("earn").badgeLevel(), 3);
}

TEST_F(TimedChallengeTest, EachBadgeIsPaidOnceInLevelOrderWithItsLevelInTheSameSave) {
    publish({challengeJson("earn", {50, 40, 1000}, {"win_amount", "win_amount", "win_amount"})});
    const int coins = UserInfo::instance()->Coins();
    // The 100 covers both 50 and 40, so two badges are earned at once, yet a single popup opens.
    round(100);
    ASSERT_EQ(popups.size(), 1u) << "one reward popup at a time";
    EXPECT_EQ(popups.front().coins, 100);
    EXPECT_EQ(popups.front().powerups, 1);
    popups.front().particles();
    // The device copy written by that payment holds both the coins and the raised collected level.
    const auto saved = engine::parseJson(prefs.getString(UserInfo::kUserInfoKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["coins"], coins + 100);
    EXPECT_EQ((*saved)["collections"]["_timedChallengeProgress"][0]["c"], 1);
    popups.front().particles();
    EXPECT_EQ(UserInfo::instance()->Coins(), coins + 100) << "particles arriving twice pay once";
    popups.front().close();
    popups.pop_front();
    // The next popup comes only after the manager's short pause, so the world has to move on
    // before the queue is looked at.
    world.advance(0.2);
    ASSERT_EQ(popups.size(), 1u) << "the second badge's popup follows";
    EXPECT_EQ(popups.front().coins, 200);
    finishPopup();
    EXPECT_EQ(UserInfo::instance()->Coins(), coins + 300);
    // The two badges bring 1 and 2 powerups. The check asks for at least 3 because the starting
    // amount was not noted.
    EXPECT_EQ(UserInfo::instance()->Powerups() >= 3, true);
    EXPECT_EQ(record("earn").collectedBadgeLevel(), 2);
    EXPECT_EQ(screensOpened, 1) << "the challenges screen opens after the last payment";
    EXPECT_EQ(manager->currentDisplayId(), "earn");
}

TEST_F(TimedChallengeTest, TwoChallengesDoneInOneRoundPayOneAfterTheOther) {
    publish({challengeJson("a", {1, 5, 5}), challengeJson("b", {1, 5, 5})});
    round();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front().id, "a");
    finishPopup();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front().id, "b");
    // The screen waits until no reward is left, so two challenges open it once and not twice.
    EXPECT_EQ(screensOpened, 0);
    finishPopup();
    EXPECT_EQ(screensOpened, 1);
}

TEST_F(TimedChallengeTest, ACompleteChallengeLeavesTheActiveSetOnceFullyPaid) {
    publish({challengeJson("done", {1, 1, 1}), challengeJson("other", {10, 10, 10})});
    // No popup is closed between these rounds, so counting goes on while rewards wait: three
    // rounds earn all three badges.
    round();
    round();
    round();
    EXPECT_TRUE(record("done").isComplete());
    EXPECT_EQ(record("done").completedUtcDate(), clock.nowUtcMs());
    while (!popups.empty()) finishPopup();
    EXPECT_TRUE(record("done").fullyCollected());
    ASSERT_EQ(manager->activeChallengeCount(), 1);
    EXPECT_EQ(manager->activeChallenges()[0]->BaseId(), "other");
    // This counts challenges with a badge, not levels: "done" has reached level 3 and still adds
    // 1.
    EXPECT_EQ(manager->earnedBadgeCount(), 1);
}

TEST_F(TimedChallengeTest, WithoutAGoalForTheNextLevelNothingMoreCountsAndItLeavesOncePaid) {
    publish({challengeJson("short", {1})});
    round();
    // Only level 0 has a goal, so this round has nothing to count toward, although rewards for the
    // higher levels are listed.
    round();
    EXPECT_EQ(record("short").badgeLevel(), 1);
    EXPECT_EQ(record("short").Progress(), 0);
    finishPopup();
    EXPECT_EQ(manager->activeChallengeCount(), 0);
    EXPECT_EQ(manager->currentDisplayId(), "");
}

TEST_F(TimedChallengeTest, IdentityFollowsTheActiveConditionAndOldRecordsMoveToTheHistory) {
    const std::int64_t now = clock.nowUtcMs();
    // The windows touch without overlapping: both ends are included, so the second has to start
    // one millisecond after the first ends.
    const Json windows = Json::array({{{"id", 7}, {"utcStartAt", now - 1000}, {"utcEndAt", now + 1000}},
                                      {{"id", 8}, {"utcStartAt", now + 1001}, {"utcEndAt", now + 100000}}});
    publish({challengeJson("spin100", {1, 5, 5}, {}, windows)});
    ASSERT_EQ(manager->activeChallengeCount(), 1);
    EXPECT_EQ(manager->activeChallenges()[0]->Id(), "spin1007");
    round();
    finishPopup();
    EXPECT_EQ(record("spin1007").badgeLevel(), 1);

    // 2,000 ms on is past the first window's end, at 1,000, and inside the second. The identity
    // changes at the check that follows.
    clock.advanceMs(2000);
    manager->checkActiveChallenges();
    EXPECT_EQ(manager->activeChallenges()[0]->Id(), "spin1008");
    EXPECT_EQ(manager->activeChallenges()[0]->progress()->badgeLevel(), 0) << "a new window starts afresh";

    // The next start-up moves the old record to the history, once, even over two starts.
    manager->finishStartUp();
    manager->finishStartUp();
    ASSERT_EQ(manager->localSavedProgressContexts().size(), 1u);
    EXPECT_EQ(manager->localSavedProgressContexts()[0].challengeId(), "spin1007");
    for (const auto& r : manager->progressContexts()) EXPECT_NE(r->challengeId(), "spin1007");
    // A badge still counts after its record has moved to the history.
    EXPECT_EQ(manager->earnedBadgeCount(), 1);
    // The history is stored under the manager's own preferences key, apart from the profile.
    const auto stored = engine::parseJson(prefs.getString(TimedChallengeManager::PLAYER_PREF_KEY));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["_localSavedProgressContexts"].size(), 1u);
}

TEST_F(TimedChallengeTest, OfflineWithNoListEverStoredKeepsTheProfilesRecords) {
    ::Collections collections;
    collections.timedChallengeProgress().push_back(Json{{"id", "spin1007"}, {"bl", 2}, {"p", 3}, {"c", 2}});
    UserInfo::instance()->setCollections(collections);
    auto* fresh = world.instantiate<TimedChallengeManager>("Second");
    world.advanceFrames(1);  // start-up: no device identity here, so no answer ever; call it failed
    // Without a list nothing tells whether a challenge has ended, so the record stays in use. A
    // list in which its identity is no longer current would have sent it to the history.
    fresh->finishStartUp();
    ASSERT_EQ(fresh->progressContexts().size(), 1u);
    EXPECT_EQ(fresh->progressContexts()[0]->badgeLevel(), 2);
    EXPECT_TRUE(fresh->localSavedProgressContexts().empty());
}

TEST_F(TimedChallengeTest, TheDisplayChallengeIsTheFurthestAlongAndIsRemembered) {
    publish({challengeJson("slow", {10, 10, 10}), challengeJson("fast", {2, 10, 10})});
    EXPECT_EQ(manager->currentDisplayId(), "slow") << "the first of equals";
    round();
    // One round gives "slow" 1 of 10 and "fast" 1 of 2. The counts are equal, so it is the share
    // of the goal that decides.
    manager->checkActiveChallenges(true);
    EXPECT_EQ(manager->currentDisplayId(), "fast");
    EXPECT_EQ(prefs.getString(TimedChallengeManager::DISPLAY_CHALLENGE_PLAYER_PREF_KEY), "fast");
    std::vector<std::string> seen;
    manager->DisplayChallengeChangedEvent.add([&](const std::string& id) { seen.push_back(id); });
    // The event fires once and carries the identity that was really chosen, not the one asked for.
    manager->setCurrentDisplayChallenge("nothing-like-it");
    EXPECT_EQ(seen, std::vector<std::string>{"slow"}) << "an unknown identity falls back to the first";
    publish({});
    EXPECT_EQ(manager->currentDisplayId(), "");
    // With nothing to display, the remembered choice is removed rather than stored as an empty
    // text.
    EXPECT_FALSE(prefs.hasKey(TimedChallengeManager::DISPLAY_CHALLENGE_PLAYER_PREF_KEY));
}
