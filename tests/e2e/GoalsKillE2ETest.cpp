// The goals screen's closing sequence turning in a day of finished goals and paying the meter, with
// the game killed (SIGKILL) at random moments. Whatever the moment, the stored profile holds exactly
// the powerups its recorded tiers paid, turned-in goals never come back, and a later run finishes the
// claims without paying a tier twice.

#include "AutoplayRunner.h"

#include "engine/platform/SqlitePreferences.h"
#include "goals/GoalManagerContext.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using autoplay::Exit;
using autoplay::TempDir;
using engine::Json;
namespace fs = std::filesystem;

namespace {

constexpr int kKills = 12;
constexpr const char* kStart = "2027-01-10T12:00:00Z";
// 2027-01-11T00:00:00Z: the next midnight in UTC.
constexpr double kMidnight = 1799625600000.0;
// content/daily_goals.json: tier 1 and tier 2 powerups.
constexpr int kTierOnePowerups = 1;
constexpr int kTierTwoPowerups = 2;

Json storedProfile(const fs::path& dataDir) {
    engine::SqlitePreferences store((dataDir / "prefs.db").string());
    return engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey)).value_or(Json());
}

GoalManagerContext goalsOf(const Json& profile) {
    GoalManagerContext context;
    if (profile.is_object() && profile.contains("dailyGoalsStats"))
        engine::fromJsonText(profile["dailyGoalsStats"].get<std::string>(), context);
    return context;
}

int completeCount(const GoalManagerContext& context) {
    int n = 0;
    for (const DailyGoalSaveContext& record : context.dailyGoalSaves()) n += record.complete() ? 1 : 0;
    return n;
}

int tierPowerups(int tiers) {
    return (tiers >= 1 ? kTierOnePowerups : 0) + (tiers >= 2 ? kTierTwoPowerups : 0);
}

std::vector<std::string> arguments(const fs::path& dataDir, int seed) {
    return {"--headless", "--offline", "--autoplay",  "1000000", "--location", "Classic", "--picks", "5",
            "--bet",      "10",        "--speed",     "fast",    "--seed",     std::to_string(seed),
            "--log-level", "warn",     "--start-time", kStart,   "--claim-goals", "--data-dir", dataDir.string()};
}

}  // namespace

TEST(GoalsKillE2ETest, KillsDuringTurnInsAndTiersNeverPayTwiceNorLoseATurnIn) {
    setenv("TZ", "UTC", 1);
    TempDir dir("keno-goals-kill");
    ASSERT_FALSE(dir.path().empty());
    const fs::path dataDir = dir.path() / "data";

    const Exit first = autoplay::runKeno(
        {"--headless", "--offline", "--seconds", "2", "--start-time", kStart, "--data-dir", dataDir.string()},
        dir.path() / "stderr-first.txt");
    ASSERT_TRUE(first.exited && first.code == 0) << first.stderrText;

    // A day whose twenty goals all wait to be turned in, for a player past every level-up in reach.
    int basePowerups = 0;
    {
        engine::SqlitePreferences store((dataDir / "prefs.db").string());
        Json profile = engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey)).value_or(Json());
        ASSERT_TRUE(profile.is_object());
        GoalManagerContext goals = goalsOf(profile);
        ASSERT_EQ(goals.dailyGoalSaves().size(), 20u);
        ASSERT_EQ(goals.dailyTimestamp(), kMidnight);
        for (DailyGoalSaveContext& record : goals.dailyGoalSaves()) {
            record.p = 1'000'000;
            record.c = 0;
        }
        goals.setDailyRewardIndex(0);
        profile["dailyGoalsStats"] = engine::toJsonText(goals);
        profile["coins"] = 1'000'000;
        profile["level"] = 40;
        profile["experience"] = 0;
        basePowerups = profile["powerups"].get<int>();
        store.setString(velmora::data::UserInfo::kUserInfoKey, profile.dump());
    }

    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> killAfterMs(300, 2500);
    int lastComplete = 0;
    int lastTiers = 0;
    for (int run = 1; run <= kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        autoplay::KenoProcess keno;
        ASSERT_TRUE(keno.start(arguments(dataDir, run), dir.path() / "stderr.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        keno.signal(SIGKILL);
        const Exit exit = keno.wait(std::chrono::seconds(10));
        ASSERT_EQ(exit.signal, SIGKILL) << "exit " << exit.code << "\n" << exit.stderrText;

        const Json profile = storedProfile(dataDir);
        ASSERT_TRUE(profile.is_object());
        const GoalManagerContext goals = goalsOf(profile);
        ASSERT_EQ(goals.dailyGoalSaves().size(), 20u);
        const int tiers = goals.dailyRewardIndex();
        // Tier 3 is a wheel spin whose slice may itself be powerups.
        if (tiers < 3) {
            EXPECT_EQ(profile["powerups"].get<int>() - basePowerups, tierPowerups(tiers)) << "tiers recorded " << tiers;
        } else {
            EXPECT_GE(profile["powerups"].get<int>() - basePowerups, tierPowerups(2));
        }
        EXPECT_GE(completeCount(goals), lastComplete);
        EXPECT_GE(tiers, lastTiers);
        lastComplete = completeCount(goals);
        lastTiers = tiers;
    }

    // The kills landed while goals were being turned in, not only during start-up.
    EXPECT_GT(lastComplete, 0);

    // A run left alone finishes the turn-ins and the first two tiers, each paid once.
    const fs::path summary = dir.path() / "summary.json";
    const Exit after = autoplay::runKeno(
        {"--headless", "--offline", "--autoplay", "3", "--location", "Classic", "--picks", "5", "--bet", "10",
         "--speed", "fast", "--start-time", kStart, "--claim-goals", "--data-dir", dataDir.string(), "--summary",
         summary.string()},
        dir.path() / "stderr-after.txt");
    ASSERT_TRUE(after.exited && after.code == 0) << after.stderrText;
    const Json profile = storedProfile(dataDir);
    const GoalManagerContext goals = goalsOf(profile);
    EXPECT_GE(completeCount(goals), 15);
    EXPECT_GE(goals.dailyRewardIndex(), 2);
    if (goals.dailyRewardIndex() < 3) {
        EXPECT_EQ(profile["powerups"].get<int>() - basePowerups, tierPowerups(2));
    } else {
        EXPECT_GE(profile["powerups"].get<int>() - basePowerups, tierPowerups(2));
    }
}
