// A headless autoplay killed with SIGKILL at random moments, fifty times in a row against one data
// directory. Whatever the moment, the next start must find a store that opens, a profile document
// that reads, a revision that never went back and exactly the coins of the last save that finished.

#include "AutoplayRunner.h"

#include "engine/platform/SqlitePreferences.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <random>

using autoplay::Exit;
using autoplay::TempDir;
using engine::Json;
namespace fs = std::filesystem;

namespace {

constexpr int kKills = 50;
constexpr int kCoins = 1'000'000;

struct Stored {
    bool persistent = false;
    std::string document;
};

Stored readStore(const fs::path& dataDir) {
    engine::SqlitePreferences store((dataDir / "prefs.db").string());
    return {store.isPersistent(), store.getString(velmora::data::UserInfo::kUserInfoKey)};
}

bool anythingMovedAside(const fs::path& dataDir) {
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> arguments(const fs::path& dataDir, const fs::path& saveLog, int seed) {
    return {"--headless",  "--offline",
            "--autoplay",  "1000000",
            "--location",  "Classic",
            "--picks",     "5",
            "--bet",       "10",
            "--speed",     "fast",
            "--seed",      std::to_string(seed),
            "--log-level", "warn",
            "--data-dir",  dataDir.string(),
            "--save-log",  saveLog.string()};
}

}  // namespace

TEST(ReliabilityE2ETest, FiftyKillsInARowNeverLoseOrTearTheProfile) {
    TempDir dir("keno-reliability");
    ASSERT_FALSE(dir.path().empty());
    const fs::path dataDir = dir.path() / "data";
    const fs::path saveLog = dir.path() / "saves.jsonl";

    // A profile to start from, rich enough that no run ends for lack of coins.
    const Exit first =
        autoplay::runKeno({"--headless", "--offline", "--seconds", "2", "--data-dir", dataDir.string()},
                          dir.path() / "stderr-first.txt");
    ASSERT_TRUE(first.exited && first.code == 0) << first.stderrText;
    {
        engine::SqlitePreferences store((dataDir / "prefs.db").string());
        std::optional<Json> profile =
            engine::parseJson(store.getString(velmora::data::UserInfo::kUserInfoKey));
        ASSERT_TRUE(profile.has_value());
        (*profile)["coins"] = kCoins;
        store.setString(velmora::data::UserInfo::kUserInfoKey, profile->dump());
    }

    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> killAfterMs(200, 1500);
    int lastPlays = 0;
    int completedSavesSeen = 0;
    for (int run = 1; run <= kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        autoplay::KenoProcess keno;
        ASSERT_TRUE(keno.start(arguments(dataDir, saveLog, run), dir.path() / "stderr.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        keno.signal(SIGKILL);
        const Exit exit = keno.wait(std::chrono::seconds(10));
        // A run that ended by itself before the kill did something wrong.
        ASSERT_EQ(exit.signal, SIGKILL) << "exit " << exit.code << "\n" << exit.stderrText;

        const Stored stored = readStore(dataDir);
        ASSERT_TRUE(stored.persistent);
        ASSERT_FALSE(anythingMovedAside(dataDir));
        const std::optional<Json> profile = engine::parseJson(stored.document);
        ASSERT_TRUE(profile.has_value() && profile->is_object()) << stored.document;
        const int plays = (*profile)["plays"].get<int>();
        const int coins = (*profile)["coins"].get<int>();
        EXPECT_GE(plays, lastPlays);
        lastPlays = plays;

        // Each save is noted just before it is stored: the profile is that of the last note, or of
        // the one before when the kill came between the note and the store.
        const std::vector<Json> saves = autoplay::readJsonLines(saveLog);
        if (saves.empty()) continue;
        const Json& last = saves.back();
        const bool isLast = last["plays"] == plays && last["coins"] == coins;
        const bool isPrevious = saves.size() >= 2 && saves[saves.size() - 2]["plays"] == plays &&
                                saves[saves.size() - 2]["coins"] == coins;
        EXPECT_TRUE(isLast || isPrevious)
            << "stored plays " << plays << " coins " << coins << ", last save " << last.dump();
        completedSavesSeen = static_cast<int>(saves.size());
    }
    // The kills landed while the game was saving, not only during start-up.
    EXPECT_GT(completedSavesSeen, kKills * 2);

    // And the game still plays from what it left.
    const fs::path summary = dir.path() / "summary.json";
    const Exit after = autoplay::runKeno(
        {"--headless", "--offline", "--autoplay", "2", "--location", "Classic", "--picks", "5", "--bet", "10",
         "--speed", "fast", "--data-dir", dataDir.string(), "--summary", summary.string()},
        dir.path() / "stderr-after.txt");
    ASSERT_TRUE(after.exited && after.code == 0) << after.stderrText;
    const std::optional<Json> result = engine::parseJson(autoplay::readFile(summary));
    ASSERT_TRUE(result.has_value());
    EXPECT_GE((*result)["playsStart"].get<int>(), lastPlays);
}
