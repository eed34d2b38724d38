// Push messages from the operator's command line to the player's balance, through a real keno-server
// on loopback and the real game: credited once, kept across restarts, and exactly once when the game
// is killed while a message is being delivered.

#include "AutoplayRunner.h"
#include "E2EProcesses.h"

#include "engine/Json.h"
#include "engine/platform/SqlitePreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Each run of the suite is one database: SQLite in a temporary file, or the PostgreSQL database that
// KENO_TEST_PG names (the relay's numbering and queue live in the database).
class PushE2ETest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!fs::exists(e2e::kAdminBinary)) GTEST_SKIP() << "keno-admin is not built";
        std::string database;
        if (std::string(GetParam()) == "Postgres") {
            const char* pg = std::getenv("KENO_TEST_PG");
            if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "KENO_TEST_PG names no PostgreSQL database";
            database = pg;
        }
        ASSERT_FALSE(dir.path().empty());
        e2e::writeFile(dir.path() / "token", e2e::randomHex(24));
        ASSERT_TRUE(server.start(dir.path(), {"--admin-token-file", (dir.path() / "token").string()}, database))
            << e2e::readFile(dir.path() / "server.log");
        // The first run makes the install's identity and registers it with the relay.
        autoplay::Exit first = autoplay::runKeno({"--headless", "--realtime", "--server", server.url(),
                                                  "--data-dir", data().string(), "--seconds", "2"},
                                                 dir.path() / "first.err");
        ASSERT_TRUE(first.exited && first.code == 0) << first.stderrText;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(first.stderrText, match, std::regex("this install: ([0-9a-f]+)")))
            << first.stderrText;
        device = match[1];
    }

    fs::path data() const { return dir.path() / "data"; }
    e2e::Outcome admin(std::vector<std::string> arguments) {
        std::vector<std::string> all = {"--server", server.url(), "--token-file",
                                        (dir.path() / "token").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return e2e::run(e2e::kAdminBinary, all, dir.path());
    }
    // A run against the server at wall-clock pace.
    autoplay::KenoProcess* startGame(autoplay::KenoProcess& process, double seconds) {
        process.start({"--headless", "--realtime", "--server", server.url(), "--data-dir", data().string(),
                       "--seconds", std::to_string(seconds)},
                      dir.path() / "game.err");
        return &process;
    }
    void play(double seconds) {
        autoplay::KenoProcess process;
        startGame(process, seconds);
        autoplay::Exit exit = process.wait(std::chrono::seconds(60));
        ASSERT_TRUE(exit.exited && exit.code == 0) << exit.stderrText;
    }
    // The balance in the device copy of the profile.
    long long coins() {
        engine::SqlitePreferences prefs((data() / "prefs.db").string());
        std::optional<engine::Json> profile = engine::parseJson(prefs.getString("UserInfo"));
        return profile ? profile->value("coins", -1LL) : -1;
    }

    autoplay::TempDir dir{"keno-push-e2e"};
    e2e::ServerProcess server;
    std::string device;
};

}  // namespace

TEST_P(PushE2ETest, ASentGiftIsCreditedOnceAndTheQueueEmpties) {
    const long long before = coins();
    e2e::Outcome sent =
        admin({"push", "send", "--device", device, "--coins", "250", "--message", "Merry Christmas"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    play(4);
    EXPECT_EQ(coins(), before + 250);
    play(3);
    EXPECT_EQ(coins(), before + 250);
    e2e::Outcome list = admin({"push", "list", "--device", device});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("no push messages waiting"), std::string::npos) << list.out;

    // The operator's mistakes stop before anything is sent.
    EXPECT_EQ(admin({"push", "send", "--device", device, "--coins", "-5"}).exitCode, 2);
    EXPECT_EQ(admin({"push", "send", "--device", device}).exitCode, 2);
    EXPECT_EQ(admin({"push", "send", "--device", "nobody-registered", "--coins", "5"}).exitCode, 1);
}

TEST_P(PushE2ETest, KilledWhileDeliveringEveryGiftIsStillCreditedExactlyOnce) {
    const long long before = coins();
    std::mt19937 random(20261224);
    constexpr int kRounds = 8;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(admin({"push", "send", "--device", device, "--coins", "7"}).exitCode, 0);
        autoplay::KenoProcess process;
        startGame(process, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 1500));
        process.signal(SIGKILL);
        process.wait(std::chrono::seconds(10));
    }
    // One calm run collects whatever the kills left waiting.
    play(4);
    EXPECT_EQ(coins(), before + 7 * kRounds);
}

INSTANTIATE_TEST_SUITE_P(Databases, PushE2ETest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return std::string(info.param); });
