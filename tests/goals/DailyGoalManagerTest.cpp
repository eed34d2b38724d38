/*
 * Feeds short, hand-made goal lists to the manager and checks which of them a report advances,
 * which events follow and what reaches the profile. In the fixture tests a list is set, load()
 * opens the manager to reports, and the handlers write each event to a shared log whose order can
 * be compared. A few tests at the end use the goal and save types directly, without the fixture:
 * description text, rebuilding a goal from its definition, and the stored JSON form.
 */
#include "app/MainGame.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/DailyGoalManager.h"
#include "goals/GoalManagerContext.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

using Slot = DailyGoalContext::ObjectiveIndex;

namespace {

// No game content is installed here, so a test sees only the goals it sets itself. The manager
// pointer is valid from SetUp until the reset in TearDown.
class DailyGoalManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        manager = DailyGoalManager::instance();
        // The handlers capture the fixture and append to its log. The manager is reset in
        // TearDown, before the log is destroyed, so they cannot outlive it. Each entry is the
        // event kind and the goal's id.
        manager->DailyGoalIncrementedEvent.add(
            [this](DailyGoalContext& g) { log.push_back("inc:" + g.uniqueID()); });
        manager->DailyGoalClaimableEvent.add(
            [this](DailyGoalContext& g) { log.push_back("claim:" + g.uniqueID()); });
        manager->DailyGoalCompletedEvent.add(
            [this](DailyGoalContext& g) { log.push_back("done:" + g.uniqueID()); });
    }
    void TearDown() override {
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }
    // The slot is a position in the list, not an objective index, and must lie within it.
    int progress(std::size_t slot) const { return manager->dailyGoals()[slot].currentProgress(); }

    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    DailyGoalManager* manager = nullptr;
    std::vector<std::string> log;
};

// Goals made here share the objective index GENERAL_1, so tests must tell them apart by position
// or id.
DailyGoalContext goal(const char* id, const char* trait, int target, Location location = Location::NONE) {
    return DailyGoalContext(id, trait, target, Slot::GENERAL_1, location);
}

}  // namespace

// A report made before load() is dropped, not queued: after loading, the second report brings the
// progress to 1, not 2.
TEST_F(DailyGoalManagerTest, ReportsBeforeLoadAreIgnored) {
    manager->setDailyGoals({goal("spin", "spin", 5)});
    bool initialized = false;
    manager->InitializedEvent.add([&] { initialized = true; });
    manager->tryCompleteGoal("spin", Location::CLASSIC);
    EXPECT_EQ(progress(0), 0);
    EXPECT_FALSE(manager->initialized());

    manager->load();
    EXPECT_TRUE(initialized);
    manager->tryCompleteGoal("spin", Location::CLASSIC);
    EXPECT_EQ(progress(0), 1);
}

TEST_F(DailyGoalManagerTest, TraitLocationTargetAndRequirementDecideWhatAdvances) {
    DailyGoalContext win = goal("win", "win", 3);
    // A win counts towards this goal only if its value, the last argument of the report, is at
    // least 500.
    win.rebalanceRequirement(500);
    // The goal with trait "Earn" has a target of 1, so one wrongly matched report would complete
    // it and show up in the log.
    manager->setDailyGoals({goal("any", "earn", 10000), goal("grove", "earn", 10000, Location::OLD_GROVE),
                            win, goal("case", "Earn", 1)});
    manager->load();

    // 9900 + 50 = 9950 stays under the target of 10000, so the unbound goal still takes the next
    // 5000.
    manager->tryCompleteGoal("earn", Location::CLASSIC, 9900);
    manager->tryCompleteGoal("earn", Location::NONE, 50);
    EXPECT_EQ(progress(0), 9950);
    EXPECT_EQ(progress(1), 0);  // bound goals ignore other rooms and unbound reports
    EXPECT_EQ(progress(3), 0);  // traits compare exactly
    manager->tryCompleteGoal("earn", Location::OLD_GROVE, 5000);
    EXPECT_EQ(progress(0), 14950);  // progress is not capped
    EXPECT_EQ(progress(1), 5000);
    manager->tryCompleteGoal("earn", Location::OLD_GROVE, 5000);
    EXPECT_EQ(progress(0), 14950);  // waiting to be turned in: reports leave it alone
    EXPECT_EQ(progress(1), 10000);

    // 499 and 500 sit on either side of the requirement, which is inclusive.
    manager->tryCompleteGoal("win", Location::CLASSIC, 1, 499);
    EXPECT_EQ(progress(2), 0);
    manager->tryCompleteGoal("win", Location::CLASSIC, 1, 500);
    EXPECT_EQ(progress(2), 1);

    // Goals are handled in list order, and each raises its own events before the next one is
    // looked at. That is why "claim:any" comes before "inc:grove" in the report that finishes the
    // first goal. The fourth report adds entries for the grove goal only.
    EXPECT_EQ(log, (std::vector<std::string>{"inc:any", "inc:any", "inc:any", "claim:any", "inc:grove",
                                             "inc:grove", "claim:grove", "inc:win"}));
    EXPECT_TRUE(manager->dailyGoals()[0].canClaimReward());
    EXPECT_EQ(manager->dailyGoals()[0].state(), DailyGoalContext::DailyGoalState::WAITING_FOR_COLLECTION);
}

// The report that reaches the target raises only the completed event, with no increment or
// claimable event before it, and the goal skips the waiting state.
TEST_F(DailyGoalManagerTest, AnAutoCollectGoalIsTurnedInWithinTheReport) {
    DailyGoalContext collect = goal("collect", "collect", 2);
    collect.setAutoCollect(true);
    manager->setDailyGoals({collect});
    manager->load();
    // Without further arguments a report counts as one step, so two calls reach the target of 2.
    manager->tryCompleteGoal("collect");
    manager->tryCompleteGoal("collect");
    EXPECT_EQ(log, (std::vector<std::string>{"inc:collect", "done:collect"}));
    EXPECT_EQ(manager->dailyGoals()[0].state(), DailyGoalContext::DailyGoalState::COMPLETE);
    EXPECT_EQ(manager->completeDailyGoals(), 1);
}

// The narrow ranges are 20 wide and start every 10, so most numbers fall into two of them; 1 and
// 80 fall into one. The rows sit on the edges: 40 is the last low number and 41 the first high
// one, while both are also mid.
TEST_F(DailyGoalManagerTest, MatchedNumbersReportTheirRanges) {
    const char* traits[] = {"range_low",   "range_mid",   "range_high",  "range_1-20",  "range_11-30",
                            "range_21-40", "range_31-50", "range_41-60", "range_51-70", "range_61-80"};
    struct Row {
        int number;
        std::vector<std::string> reported;
    } rows[] = {
        {40, {"range_low", "range_mid", "range_21-40", "range_31-50"}},
        {20, {"range_low", "range_1-20", "range_11-30"}},
        {80, {"range_high", "range_61-80"}},
        {41, {"range_mid", "range_high", "range_31-50", "range_41-60"}},
        {1, {"range_low", "range_1-20"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        std::vector<DailyGoalContext> goals;
        // The target of 99 is out of reach for one report, so an advanced goal stays in progress
        // and is easy to pick out.
        for (const char* t : traits) goals.push_back(goal(t, t, 99));
        manager->setDailyGoals(goals);
        manager->load();
        manager->tryCompleteMatchedNumberGoal(row.number);
        std::vector<std::string> advanced;
        for (const DailyGoalContext& g : manager->dailyGoals()) {
            if (g.currentProgress() > 0) advanced.push_back(g.trait());
        }
        // The goals come back in the order of the traits table, which need not match a row's
        // order, so both sides are sorted before comparing.
        std::sort(advanced.begin(), advanced.end());
        std::vector<std::string> expected = row.reported;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(advanced, expected);
    }
}

// A report writes the goals into the profile only when the list holds all 20. With a single goal
// the profile's context stays null, so a partial list cannot replace a saved day.
TEST_F(DailyGoalManagerTest, AFullSetIsSavedIntoTheProfileAndAPartialOneIsNot) {
    manager->setDailyGoals({goal("spin", "spin", 5)});
    manager->load();
    manager->tryCompleteGoal("spin");
    EXPECT_EQ(velmora::data::UserInfo::instance()->goalManagerContext(), nullptr);

    std::vector<DailyGoalContext> day;
    // Objective indexes run from 0 to 19 in list order, and only slot 3 has the reported trait.
    for (int slot = 0; slot < DailyGoalManager::NUM_DAILY_GOALS; ++slot) {
        day.push_back(DailyGoalContext("g" + std::to_string(slot), slot == 3 ? "spin" : "other", 5,
                                       static_cast<Slot>(slot)));
    }
    manager->setDailyGoals(day);
    // The manager was loaded with the earlier list, and a new list takes reports without another
    // load().
    manager->tryCompleteGoal("spin", Location::CLASSIC, 2);
    const GoalManagerContext* saved = velmora::data::UserInfo::instance()->goalManagerContext();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->dailyGoalSaves().size(), 20u);
    EXPECT_EQ(saved->dailyGoalSaves()[3].uniqueID(), "g3");
    EXPECT_EQ(saved->dailyGoalSaves()[3].currentProgress(), 2);
    // The slot names count from 1 and the indexes from 0, so ROTATION_17 is index 16.
    EXPECT_EQ(manager->getGoalByObjectiveIndex(Slot::ROTATION_17)->uniqueID(), "g16");
}

// Setting an action does not run it, replacing it does not run the old one, and a null action
// empties the queue.
TEST_F(DailyGoalManagerTest, TheQueuedActionIsOnlyHeld) {
    int runs = 0;
    manager->setQueuedDailyGoalAction([&] { ++runs; });
    EXPECT_TRUE(manager->hasQueuedDailyGoalAction());
    manager->setQueuedDailyGoalAction(nullptr);
    EXPECT_FALSE(manager->hasQueuedDailyGoalAction());
    EXPECT_EQ(runs, 0);
}

// {x} is the target and {y} the requirement. With a target of 1 the word "times" becomes "time",
// and a goal bound to a room gets the room's name in front.
TEST(DailyGoalContextTest, DescriptionFillsInTargetRequirementAndLocation) {
    DailyGoalContext win("win", "win", 1, Slot::GENERAL_1);
    win.setDescription("Win {x} times with at least {y} coins");
    win.rebalanceRequirement(500);
    EXPECT_EQ(win.fullDescriptionTotal(), "Win 1 time with at least 500 coins");
    win.rebalanceProgress(3);
    EXPECT_EQ(win.fullDescriptionTotal(), "Win 3 times with at least 500 coins");
    win.setLocation(Location::OLD_GROVE);
    EXPECT_EQ(win.fullDescriptionTotal(),
              "<color=yellow>Old Grove:</color> Win 3 times with at least 500 coins");
}

// A save holds little more than id, progress and completion. The target, room and auto-collect
// flag come from the definition in the running game's content, so a game must exist while fromSave
// is called.
TEST(DailyGoalContextTest, ASavedGoalIsCompletedFromItsDefinition) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    velmora::system::MainGame::Content content;
    DailyGoalContext definition("spin-30", "spin", 30, Slot::GENERAL_4, Location::CLASSIC);
    definition.setDescription("Play {x} rounds");
    definition.setAutoCollect(true);
    content.dailyGoals = {definition};
    {
        // The game lives only inside this block, so it is gone before the sound settings are
        // cleared below.
        velmora::system::MainGame game(std::move(content));
        DailyGoalContext restored = DailyGoalContext::fromSave(DailyGoalSaveContext{"spin-30", 12, 1});
        EXPECT_EQ(restored.uniqueID(), "spin-30");
        EXPECT_EQ(restored.currentProgress(), 12);
        // Completion comes from the saved flag, not from comparing numbers: the progress is 12 of
        // 30.
        EXPECT_TRUE(restored.complete());
        EXPECT_EQ(restored.progressToComplete(), 30);
        EXPECT_EQ(restored.location(), Location::CLASSIC);
        EXPECT_TRUE(restored.autoCollect());
        // An id with no definition gives a goal with an empty id rather than an error, and callers
        // can test for that.
        EXPECT_EQ(DailyGoalContext::fromSave(DailyGoalSaveContext{"gone", 3, 0}).uniqueID(), "");
    }
    SoundManager::clearSettingsSource();
}

// The text is compared exactly, so key names, their order and the number format are all fixed.
// Renaming a key would make saves already on devices unreadable.
TEST(GoalManagerContextTest, JsonUsesTheShortKeys) {
    GoalManagerContext context;
    context.setDailyGoalSaves({DailyGoalSaveContext{"a", 3, 1}});
    context.setDailyTimestamp(1700000000000.0);
    context.setDailyRewardIndex(2);
    const std::string text = engine::toJsonText(context);
    EXPECT_EQ(text, R"({"_dgs":[{"i":"a","p":3,"c":1,"l":0}],"_dts":1700000000000.0,"_dri":2})");
    GoalManagerContext back;
    ASSERT_TRUE(engine::fromJsonText(text, back));
    EXPECT_TRUE(back.dailyGoalSaves().at(0).complete());
    EXPECT_EQ(back.dailyTimestamp(), 1700000000000.0);
}
