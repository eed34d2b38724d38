// The day of goals with the shipped content: drawing, sizing, restoring, renewal at midnight and the
// meter, including what a kill between two saves leaves behind.
#include "app/GameContent.h"
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Random.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/DailyGoalManager.h"
#include "goals/GoalManagerContext.h"
#include "profile/JournalPreferences.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <set>

using Slot = DailyGoalContext::ObjectiveIndex;
using velmora::data::UserInfo;

namespace {

// Overrides TZ for the lifetime of the object. The environment belongs to the whole process, so
// two of these must end in the reverse order of their creation.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied into a string first, because the pointer from getenv may go
        // stale once setenv changes the variable.
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", tz, 1);
        // The C library caches the zone, so it has to be told to read TZ again after each change,
        // here and in the destructor.
        tzset();
    }
    ~ScopedTimeZone() {
        // An unset TZ and an empty one mean different things to the C library, so the optional
        // keeps them apart and the variable is removed if it was not there before.
        if (_old) setenv("TZ", _old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};

// The content is loaded on the first call and shared by the tests that follow. A failed load is
// recorded against whichever test made that first call, and that test goes on with whatever was
// read.
const GameContent& shipped() {
    static GameContent content = [] {
        GameContent c;
        std::vector<std::string> errors;
        EXPECT_TRUE(GameContent::load(KENO_CONTENT_DIR, c, errors));
        return c;
    }();
    return content;
}

// Months count from 1. The result is in milliseconds since the epoch, the unit the clock and the
// goal expiry are compared in.
std::int64_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return engine::DateTime::fromCalendar({y, mo, d, h, mi, s, 0, 0}, engine::DateTime::Kind::UTC).wallMs;
}

// Runs the real manager and profile singletons against in-memory preferences, a hand-set clock and
// a fixed zone. Tests reach the singletons through goals() and user() on each use rather than keep
// a pointer, since a restart replaces both.
class DailyGoalDayTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        // With a fixed seed the goals drawn are the same from run to run.
        engine::Random::seed(7);
        game = std::make_unique<velmora::system::MainGame>(shipped().mainGameContent());
    }
    // The singletons are dropped here, while the preferences, clock and zone they work with still
    // exist; those are members and go only after TearDown returns.
    void TearDown() override {
        DailyGoalManager::resetInstance();
        UserInfo::resetInstance();
        game.reset();
        AnalyticsManager::resetInstance();
        SoundManager::clearSettingsSource();
    }
    DailyGoalManager& goals() { return *DailyGoalManager::instance(); }
    UserInfo& user() { return *UserInfo::instance(); }
    // A restart: the profile and the manager come back from the last document on the device.
    void restart() {
        // The document is taken before the singletons are reset, so the restart begins from what
        // was stored while they were running.
        const std::string document = prefs.getString(UserInfo::kUserInfoKey);
        restartFrom(document);
    }
    void restartFrom(const std::string& document) {
        DailyGoalManager::resetInstance();
        UserInfo::resetInstance();
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // with a profile that has not been logged in.
        ASSERT_TRUE(user().readJsonText(document));
        user().finalizeLogin();
    }
    // The goals are JSON text inside a string field of the profile document, so they are parsed in
    // two stages. On failure the test is marked failed and the context comes back as far as it was
    // filled.
    GoalManagerContext storedGoals(const std::string& document) {
        GoalManagerContext context;
        auto json = engine::parseJson(document);
        EXPECT_TRUE(json && engine::fromJsonText((*json)["dailyGoalsStats"].get<std::string>(), context));
        return context;
    }
    // Turns goals in directly, whatever their progress. Counting starts at slot 0 on each call, so
    // a second call passes the earlier slots again. The count must not exceed the size of the set.
    void completeGoals(int count) {
        for (int slot = 0; slot < count; ++slot)
            goals().claimCompleteDailyGoal(const_cast<DailyGoalContext&>(goals().dailyGoals()[slot]));
    }

    // Each scoped installer holds a pointer to the member declared just above it. The order
    // matters: members are destroyed in reverse, so the installer goes before the object it points
    // to.
    JournalPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    // The evening of 10 January in UTC, so the next midnight is 11 January 00:00, the expiry
    // several tests expect.
    engine::ManualClock clock{utc(2027, 1, 10, 18, 52, 46)};
    engine::ScopedClock scopedClock{&clock};
    ScopedTimeZone tz{"UTC"};
    // Not owned: the analytics manager holds the recorder, and the pointer is good until that
    // manager is reset in TearDown.
    RecordingAnalytics* analytics = nullptr;
    std::unique_ptr<velmora::system::MainGame> game;
};

}  // namespace

// In each row earn_power is half of earn and win is a twentieth of it, as in 10000, 5000 and 500
// at level 12. The levels jump up and down, so a size left over from the previous row would show.
TEST_F(DailyGoalDayTest, ANewDayHasOneGoalPerSlotSizedByLevel) {
    struct Row {
        int level;
        int earn, earnPower, win;
    } rows[] = {
        {12, 10000, 5000, 500}, {8, 2000, 1000, 100}, {9, 5000, 2500, 250},
        {26, 100000, 50000, 5000}, {27, 200000, 100000, 10000}, {1, 200, 100, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        DailyGoalManager::resetInstance();
        user().setLevel(row.level);
        goals().generateDailyGoals();
        ASSERT_EQ(goals().dailyGoals().size(), 20u);
        for (int slot = 0; slot < 20; ++slot) {
            const DailyGoalContext& goal = goals().dailyGoals()[static_cast<std::size_t>(slot)];
            // Position in the list equals the objective index. Other tests rely on this when they
            // read a slot by its number.
            EXPECT_EQ(static_cast<int>(goal.objectiveIndex()), slot);
            EXPECT_FALSE(goal.uniqueID().empty());
            if (goal.trait() == "earn") { EXPECT_EQ(goal.progressToComplete(), row.earn); }
            if (goal.trait() == "earn_power") { EXPECT_EQ(goal.progressToComplete(), row.earnPower); }
            // A win goal is sized by the smallest win that counts, its requirement; its target is
            // the number of such wins, so that is not compared here.
            if (goal.trait() == "win") { EXPECT_EQ(goal.requirement(), row.win); }
            if (goal.location() != Location::NONE) { EXPECT_TRUE(game->isUnlockedLocation(goal.location())); }
            // Location slots are always bound to a room, the others only by their definition.
            if (goal.isLocationSlot()) { EXPECT_NE(goal.location(), Location::NONE); }
        }
        EXPECT_EQ(prefs.getInt(DailyGoalManager::GENERATED_GOAL_LEVEL_KEY), row.level);
        EXPECT_EQ(goals().nextDailyGoalsReset(), static_cast<double>(utc(2027, 1, 11, 0, 0)));
        EXPECT_EQ(goals().dailyRewardIndex(), 0);
    }
}

// An empty string in the table means that only bet_max may turn up. Levels 8 and 17 are the first
// at which a new bet trait appears, and 7 and 16 are the last before them.
TEST_F(DailyGoalDayTest, BetGoalsFollowTheHighestBetAndBrokenLevelsDoNotReadOutsideTheLadder) {
    // Level → which bet trait slot GENERAL_10 may hold (besides bet_max).
    struct Row {
        int level;
        const char* allowed;
    } rows[] = {{-3, ""}, {0, ""}, {1, ""}, {7, ""}, {8, "bet_100"}, {16, "bet_100"}, {17, "bet_1000"}, {40, "bet_1000"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        user().setLevel(row.level);
        std::set<std::string> seen;
        // One draw shows only one of the possible traits, so the slot is drawn 60 times and the
        // distinct results collected. Index 9 is GENERAL_10.
        for (int draw = 0; draw < 60; ++draw) {
            goals().generateDailyGoals();
            seen.insert(goals().dailyGoals()[9].trait());
        }
        for (const std::string& trait : seen) {
            if (trait == "bet_max") continue;
            EXPECT_EQ(trait, row.allowed);
        }
        // The loop above would also pass if only bet_max came up, so the level's own bet trait
        // must have been seen at least once.
        if (*row.allowed != '\0') { EXPECT_TRUE(seen.count(row.allowed)) << "never drawn"; }
    }
}

TEST_F(DailyGoalDayTest, ARestartKeepsProgressBoundRoomsAndTheSizesTheSetWasDrawnWith) {
    user().setLevel(12);
    user().finalizeLogin();
    ASSERT_EQ(goals().dailyGoals().size(), 20u);
    std::vector<Location> rooms;
    for (const DailyGoalContext& goal : goals().dailyGoals()) rooms.push_back(goal.location());
    // A copy, because the restart destroys the manager that owns the list.
    const DailyGoalContext earn = goals().dailyGoals()[1];
    ASSERT_EQ(earn.trait(), "earn");
    // Reporting the whole target at once, 10000 at level 12, makes the goal ready to claim in a
    // single call.
    goals().tryCompleteGoal("earn", Location::CLASSIC, earn.progressToComplete());
    ASSERT_TRUE(goals().dailyGoals()[1].canClaimReward());

    // A level-up that opens a bigger bet must not put a ready goal back in progress.
    user().setLevel(14);
    // Puts level 14 and the ready goal into the document that restart() reads.
    user().save(false);
    restart();
    ASSERT_EQ(goals().dailyGoals().size(), 20u);
    for (std::size_t slot = 0; slot < 20; ++slot) EXPECT_EQ(goals().dailyGoals()[slot].location(), rooms[slot]) << slot;
    EXPECT_EQ(goals().dailyGoals()[1].uniqueID(), earn.uniqueID());
    // This is still the level 12 target. Any larger one would leave the saved progress of 10000
    // short of it and take the ready state away.
    EXPECT_EQ(goals().dailyGoals()[1].progressToComplete(), 10000);
    EXPECT_TRUE(goals().dailyGoals()[1].canClaimReward());
}

// One saved set is damaged in several records at once and then loaded under four expiry times. A
// kept set must have each bad record repaired without losing its sound neighbours; a set that is
// not kept is drawn afresh.
TEST_F(DailyGoalDayTest, DamagedSavedStateNeverPaysOrHangs) {
    user().finalizeLogin();
    GoalManagerContext saved = *user().goalManagerContext();
    auto& records = saved.dailyGoalSaves();
    // Record 3 keeps its valid id and gets a progress of 2, so it serves as the control that must
    // come through unchanged.
    const std::string keptId = records[3].i;
    records[0].i = "no-such-goal";
    records[1].i = records[5].i;      // a definition of another slot
    records[2].p = -40;               // negative progress
    records[10].l = 77;               // a room the game does not have
    records[3].p = 2;
    // The meter has three tiers, so 9 lies outside its range.
    saved.setDailyRewardIndex(9);
    struct Case {
        const char* name;
        double timestamp;
        bool kept;
    } cases[] = {
        {"expiry tonight", static_cast<double>(utc(2027, 1, 11, 0, 0)), true},
        {"expiry not a number", std::numeric_limits<double>::quiet_NaN(), false},
        {"expiry past", static_cast<double>(utc(2027, 1, 9, 0, 0)), false},
        // The clock was set back: the expiry moves in to the next midnight and the set stays.
        {"expiry days ahead", static_cast<double>(utc(2027, 3, 1, 0, 0)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoalManagerContext context = saved;
        context.setDailyTimestamp(c.timestamp);
        user().setGoalManagerContext(std::make_unique<GoalManagerContext>(context));
        // The manager is recreated for each case, so that load() takes its state from the context
        // just placed in the profile.
        DailyGoalManager::resetInstance();
        goals().load();
        ASSERT_EQ(goals().dailyGoals().size(), 20u);
        // All four cases end with the same expiry, whether it was kept, pulled in or set by a new
        // draw.
        EXPECT_EQ(goals().nextDailyGoalsReset(), static_cast<double>(utc(2027, 1, 11, 0, 0)));
        // A renewed set holds none of the saved records, so only the reset meter is checked and
        // the repairs below are skipped.
        if (!c.kept) {
            EXPECT_EQ(goals().dailyRewardIndex(), 0);
            continue;
        }
        // The index is brought back within the three tiers, and the damage must not leave a reward
        // open to claim.
        EXPECT_LE(goals().dailyRewardIndex(), 3);
        EXPECT_FALSE(goals().hasClaimableMeterReward());
        EXPECT_EQ(goals().dailyGoals()[3].uniqueID(), keptId);
        EXPECT_EQ(goals().dailyGoals()[3].currentProgress(), 2);
        EXPECT_NE(goals().dailyGoals()[0].uniqueID(), "no-such-goal");
        // The saved definition belongs to slot 5, so slot 1 must end up with one of its own.
        EXPECT_EQ(static_cast<int>(goals().dailyGoals()[1].objectiveIndex()), 1);
        EXPECT_EQ(goals().dailyGoals()[2].currentProgress(), 0);
        EXPECT_TRUE(game->isUnlockedLocation(goals().dailyGoals()[10].location()));
    }
}

TEST_F(DailyGoalDayTest, TheSetIsReplacedOnTheFirstStepAfterMidnight) {
    user().finalizeLogin();
    // Gives the day some completed goals and a paid tier, so that the zeros expected after
    // midnight show a real reset.
    completeGoals(6);
    goals().creditDailyRewardTier(1, 10, 1);
    const std::string before = goals().dailyGoals()[0].uniqueID();
    int generated = 0;
    // The event comes once per goal, so a full renewal adds 20 to the counter.
    goals().DailyGoalGeneratedEvent.add([&](DailyGoalContext&) { ++generated; });

    // One second before the expiry the set must stay, even though frame 30 opens a new window.
    clock.set(utc(2027, 1, 10, 23, 59, 59));
    goals().physicsStep(30);
    EXPECT_EQ(generated, 0);
    clock.set(utc(2027, 1, 11, 0, 0, 0));
    goals().physicsStep(31);  // same 30-frame window: no second look
    EXPECT_EQ(generated, 0);
    goals().physicsStep(61);
    EXPECT_EQ(generated, 20);
    EXPECT_EQ(goals().completeDailyGoals(), 0);
    EXPECT_EQ(goals().dailyRewardIndex(), 0);
    // Renewal happened exactly at 00:00 on the 11th, and the new expiry is a full day later rather
    // than the same instant.
    EXPECT_EQ(goals().nextDailyGoalsReset(), static_cast<double>(utc(2027, 1, 12, 0, 0)));
    (void)before;

    // Clock set back a day: expiry pulled in, set kept.
    clock.set(utc(2027, 1, 9, 12, 0, 0));
    // The expiry is 12 January and the clock now says noon on the 9th. Left alone, the set would
    // last for days; it is cut to midnight on the 10th.
    const std::string kept = goals().dailyGoals()[0].uniqueID();
    goals().physicsStep(91);
    EXPECT_EQ(generated, 20);
    EXPECT_EQ(goals().dailyGoals()[0].uniqueID(), kept);
    EXPECT_EQ(goals().nextDailyGoalsReset(), static_cast<double>(utc(2027, 1, 10, 0, 0)));
}

// The first two rows are 23:30 and 09:00 local time on 3 November. Both lead to 03:00 UTC on the
// 4th, which is 01:00 at the new offset of -02. The third row is 23:00 on the 4th, one hour before
// an ordinary midnight.
TEST(DailyGoalTimeTest, NextMidnightLiesAfterNowEvenWhereDaylightSavingSkipsIt) {
    ScopedTimeZone tz("America/Sao_Paulo");
    struct Row {
        std::int64_t now, expected;
    } rows[] = {
        // 2018-11-04 00:00 never happened in São Paulo: the day began at 01:00 (-02).
        {utc(2018, 11, 4, 2, 30), 1541300400000},
        {utc(2018, 11, 3, 12, 0), 1541300400000},
        {utc(2018, 11, 5, 1, 0), utc(2018, 11, 5, 2, 0)},
        // Winter, -03.
        {utc(2018, 7, 1, 12, 0), utc(2018, 7, 2, 3, 0)},
        // Exactly at midnight: the next one, not this one.
        {utc(2018, 7, 2, 3, 0), utc(2018, 7, 3, 3, 0)},
    };
    for (const Row& row : rows) {
        const std::int64_t next = DailyGoalManager::nextLocalMidnight(row.now);
        EXPECT_EQ(next, row.expected) << engine::DateTime::utc(row.now).toString();
        // The result must be strictly later, since a set is renewed as soon as the clock reaches
        // its expiry.
        EXPECT_GT(next, row.now);
    }
}

// Fractions of a second are dropped, hours appear only from one hour up, and a negative span reads
// as zero. From a full day on, only whole days are shown, so 2 days and 5 ms gives "2 days".
TEST(DailyGoalTimeTest, CountdownText) {
    struct Row {
        std::int64_t span;
        const char* text;
    } rows[] = {{(5 * 3600 + 7 * 60 + 9) * 1000LL + 500, "5:07:09"}, {(7 * 60 + 9) * 1000LL, "07:09"},
                {-5000, "00:00"}, {86'400'000, "1 day"}, {2 * 86'400'000LL + 5, "2 days"}};
    for (const Row& row : rows) EXPECT_EQ(DailyGoalManager::timerText(row.span), row.text);
}

TEST_F(DailyGoalDayTest, MeterTiersOpenAtFiveTenAndFifteenAndPayOnce) {
    user().finalizeLogin();
    // Rewards are compared with the starting balance, so the test does not depend on what a new
    // profile is given.
    const int coins = user().Coins();
    const int powerups = user().Powerups();
    EXPECT_FALSE(goals().creditDailyRewardTier(1, 100, 1));  // nothing complete yet
    completeGoals(5);
    EXPECT_TRUE(goals().hasClaimableMeterReward());
    EXPECT_FALSE(goals().creditDailyRewardTier(2, 100, 1));  // not the next tier
    EXPECT_TRUE(goals().creditDailyRewardTier(1, 100, 1));
    EXPECT_FALSE(goals().creditDailyRewardTier(1, 100, 1));  // a repeat
    EXPECT_FALSE(goals().hasClaimableMeterReward());
    // This passes the first five slots again and adds twelve new ones. The total is then beyond
    // both ten and fifteen, yet tier 2 has to be taken before tier 3 is offered.
    completeGoals(17);
    EXPECT_TRUE(goals().creditDailyRewardTier(2, 200, 2));
    EXPECT_EQ(goals().claimableMeterTier(), 3);
    EXPECT_FALSE(goals().creditDailyRewardTier(3, 1, 1));  // the wheel records tier 3 itself
    // Records the tier without paying anything, which is why the balances below contain only tiers
    // 1 and 2.
    goals().claimDailyRewardTier(3);
    EXPECT_FALSE(goals().hasClaimableMeterReward());
    // Coins are 100 + 200 and powerups 1 + 2. The refused calls add nothing.
    EXPECT_EQ(user().Coins(), coins + 300);
    EXPECT_EQ(user().Powerups(), powerups + 3);
    // Two credited tiers and the recorded third; refusals are not reported.
    EXPECT_EQ(analytics->count("daily_goal_reward_tier"), 3u);
}

// The preferences keep every document written, in order. Each one stands for what the device would
// hold if the game were killed right after that save, and the day is finished from there.
TEST_F(DailyGoalDayTest, AKillBetweenAnyTwoSavesNeverPaysATierTwiceNorLosesATurnIn) {
    user().finalizeLogin();
    const int basePowerups = user().Powerups();
    // Marks where the saves of this test begin, leaving out those written during login.
    const std::size_t first = prefs.documents.size();
    // Eleven turn-ins pass the thresholds at five and ten but stay short of fifteen, so only tiers
    // 1 and 2 come up.
    for (int slot = 0; slot < 11; ++slot) {
        goals().claimCompleteDailyGoal(const_cast<DailyGoalContext&>(goals().dailyGoals()[static_cast<std::size_t>(slot)]));
        if (goals().claimableMeterTier() == 1 || goals().claimableMeterTier() == 2)
            goals().creditDailyRewardTier(goals().claimableMeterTier(), 0, goals().claimableMeterTier());
    }
    // A copy is needed because the replays below save too and add to the same list.
    const std::vector<std::string> journal(prefs.documents.begin() + static_cast<long>(first), prefs.documents.end());
    ASSERT_GT(journal.size(), 10u);
    int lastComplete = 0;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        SCOPED_TRACE(i);
        const GoalManagerContext stored = storedGoals(journal[i]);
        const int tiers = stored.dailyRewardIndex();
        // With index 0, 1 or 2 the profile must hold 0, 1 or 3 extra powerups. A document in which
        // the payment and the index disagreed would fail the check that follows.
        const int powerups = engine::parseJson(journal[i])->at("powerups").get<int>();
        // Tier t pays t powerups here: the document holds exactly what its tiers paid.
        EXPECT_EQ(powerups - basePowerups, tiers * (tiers + 1) / 2);
        int complete = 0;
        for (const DailyGoalSaveContext& record : stored.dailyGoalSaves()) complete += record.complete() ? 1 : 0;
        // Turn-ins may only grow from one save to the next; a drop would mean that a later save
        // lost one.
        EXPECT_GE(complete, lastComplete);
        lastComplete = complete;

        // Start again from this document and finish the day's claims.
        restartFrom(journal[i]);
        EXPECT_EQ(goals().completeDailyGoals(), complete);
        EXPECT_EQ(goals().dailyRewardIndex(), tiers);
        for (int slot = 0; slot < 11; ++slot)
            goals().claimCompleteDailyGoal(const_cast<DailyGoalContext&>(goals().dailyGoals()[static_cast<std::size_t>(slot)]));
        // A loop, because a document may have ten goals complete and no tier recorded, in which
        // case both tiers fall due one after the other.
        while (goals().claimableMeterTier() == 1 || goals().claimableMeterTier() == 2)
            goals().creditDailyRewardTier(goals().claimableMeterTier(), 0, goals().claimableMeterTier());
        EXPECT_EQ(goals().dailyRewardIndex(), 2);
        // Wherever the kill came, the day ends with 1 + 2 powerups: nothing paid twice and nothing
        // missing.
        EXPECT_EQ(user().Powerups(), basePowerups + 3);
    }
}

// The first step leaves room for 5 more and the second adds 1000, which a plain int addition could
// not hold. A negative step afterwards does not lower the progress.
TEST(DailyGoalContextSaturationTest, ProgressSaturatesInsteadOfWrapping) {
    DailyGoalContext earn("earn", "earn", std::numeric_limits<int>::max(), Slot::GENERAL_2);
    earn.increment(std::numeric_limits<int>::max() - 5);
    earn.increment(1000);
    EXPECT_EQ(earn.currentProgress(), std::numeric_limits<int>::max());
    earn.increment(-50);
    EXPECT_EQ(earn.currentProgress(), std::numeric_limits<int>::max());
}
