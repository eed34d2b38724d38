// Two copies of the game on one data directory: the second one stops before it touches the store,
// and a killed first copy leaves nothing behind that would stop the next start.

#include "AutoplayRunner.h"

#include "engine/platform/DataDirectoryLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using autoplay::Exit;
using autoplay::KenoProcess;
using autoplay::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> autoplayRun(const fs::path& dataDir) {
    return {"--headless", "--offline",     "--autoplay", "1000000", "--location", "Classic",     "--picks",
            "5",          "--bet",         "10",         "--speed", "fast",       "--log-level", "warn",
            "--data-dir", dataDir.string()};
}

// Size and modification time of every file in the directory except the lock itself.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> storeFiles(const fs::path& dir) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() == engine::DataDirectoryLock::kFileName) continue;
        files[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    }
    return files;
}

}  // namespace

TEST(DataDirectoryLockE2ETest, ASecondCopySaysSoAndLeavesTheStoreAloneUntilTheFirstIsGone) {
    TempDir dir("keno-lock");
    ASSERT_FALSE(dir.path().empty());
    const fs::path dataDir = dir.path() / "data";
    fs::create_directories(dataDir);

    KenoProcess first;
    ASSERT_TRUE(first.start(autoplayRun(dataDir), dir.path() / "first.log"));
    // Let the first copy take the lock, open its store and start playing (slowly on a busy machine).
    // The holder writes its process id into the lock file once it holds it. (Probing with a lock of our
    // own would itself turn a starting copy away.)
    auto holderPid = [&] { return autoplay::readFile(dataDir / engine::DataDirectoryLock::kFileName); };
    for (int i = 0; i < 600 && (holderPid().empty() || !fs::exists(dataDir / "prefs.db")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string firstPid = holderPid();
    ASSERT_FALSE(firstPid.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first.signal(SIGSTOP);  // holds still, so any change to the store would be the second copy's
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = storeFiles(dataDir);

    const Exit second =
        autoplay::runKeno(autoplayRun(dataDir), dir.path() / "second.log", std::chrono::seconds(30));
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.code, 1) << second.stderrText;
    EXPECT_NE(second.stderrText.find("already running on " + dataDir.string()), std::string::npos)
        << second.stderrText;
    EXPECT_EQ(std::count(second.stderrText.begin(), second.stderrText.end(), '\n'), 1) << second.stderrText;
    EXPECT_EQ(storeFiles(dataDir), before);

    // Killed outright, the first copy leaves no lock behind.
    first.signal(SIGKILL);
    first.wait(std::chrono::seconds(10));
    KenoProcess third;
    ASSERT_TRUE(third.start(autoplayRun(dataDir), dir.path() / "third.log"));
    bool thirdPlays = false;
    for (int i = 0; i < 600 && !thirdPlays; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        thirdPlays = !holderPid().empty() && holderPid() != firstPid;
    }
    EXPECT_TRUE(thirdPlays);
    third.signal(SIGKILL);
    const Exit ended = third.wait(std::chrono::seconds(30));
    EXPECT_EQ(ended.signal, SIGKILL) << ended.stderrText;
    EXPECT_EQ(ended.stderrText.find("already running"), std::string::npos) << ended.stderrText;
}
