// The free collect and the double dip taken by the autoplay bot through the real top bar, headless and
// offline: what they pay joins the run's coin equation and reaches the device.

#include "AutoplayRunner.h"

#include "engine/Json.h"
#include "engine/platform/SqlitePreferences.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <chrono>

using autoplay::Exit;
using autoplay::TempDir;
using engine::Json;

namespace {

constexpr double kFourHoursMs = 4.0 * 3600 * 1000;

double nowMs() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

TEST(RewardsE2ETest, AFreshPlayerCollectsThenDoubleDipsBeforeTheRoundAndTheCoinsAddUp) {
    TempDir dir{"keno-collect"};
    ASSERT_FALSE(dir.path().empty());
    const autoplay::fs::path data = dir.path() / "data";
    const autoplay::fs::path summaryFile = dir.path() / "summary.json";
    const double before = nowMs();
    const Exit exit =
        autoplay::runKeno({"--headless", "--offline", "--autoplay", "1", "--location", "Classic", "--picks",
                           "5", "--bet", "10", "--collect", "--double-dip", "--seed", "7", "--summary",
                           summaryFile.string(), "--data-dir", data.string()},
                          dir.path() / "stderr.txt");
    ASSERT_TRUE(exit.exited) << exit.stderrText;
    ASSERT_EQ(exit.code, 0) << exit.stderrText;

    const std::optional<Json> summary = engine::parseJson(autoplay::readFile(summaryFile));
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)["collects"], 1);
    EXPECT_EQ((*summary)["collectCoins"], 105);
    EXPECT_EQ((*summary)["doubleDips"], 1);
    EXPECT_EQ((*summary)["doubleDipCoins"], 105);
    EXPECT_EQ((*summary)["coinsEnd"].get<long long>(),
              (*summary)["coinsStart"].get<long long>() - (*summary)["totalBet"].get<long long>() +
                  (*summary)["totalWon"].get<long long>() + (*summary)["levelUpCoins"].get<long long>() +
                  (*summary)["collectCoins"].get<long long>() +
                  (*summary)["doubleDipCoins"].get<long long>());

    int collected = 0;
    for (const Json& line : autoplay::readJsonLines(data / "analytics.jsonl")) {
        if (line.value("name", "") != "Collected_Bonus") continue;
        ++collected;
        EXPECT_EQ(line["parameters"]["coins"], "100");
    }
    EXPECT_EQ(collected, 1);

    engine::SqlitePreferences store((data / "prefs.db").string());
    const std::optional<Json> profile =
        engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey));
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["coins"], (*summary)["coinsEnd"]);
    EXPECT_EQ((*profile)["collects"], 1);
    // Game time runs ahead of the wall clock headless; the collect came early in the run.
    const double next = (*profile)["nextCollect"].get<double>();
    EXPECT_GE(next, before + kFourHoursMs);
    EXPECT_LE(next, nowMs() + kFourHoursMs + 120'000);
    EXPECT_EQ(store.getInt(velmora::data::UserInfo::kDoubleDipUsedKey), 1);
}

}  // namespace

namespace {

TEST(RewardsE2ETest, AQuitWhileARewardIsOnScreenCreditsItBeforeTheLastSave) {
    TempDir dir{"keno-reward-quit"};
    ASSERT_FALSE(dir.path().empty());
    const autoplay::fs::path data = dir.path() / "data";
    // The reward opens as the lobby becomes usable (1.75 s) and would land a second later.
    const Exit exit = autoplay::runKeno(
        {"--headless", "--offline", "--scene", "reward", "--seconds", "2.2", "--data-dir", data.string()},
        dir.path() / "stderr.txt");
    ASSERT_TRUE(exit.exited) << exit.stderrText;
    engine::SqlitePreferences store((data / "prefs.db").string());
    const std::optional<Json> profile =
        engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey));
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["coins"], 100 + 500);
}

}  // namespace
