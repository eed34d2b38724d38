// The start-up popups a returning player meets, through the real game against a real keno-server on
// loopback: an update offer, the operator's gift and the save reminder, in that order and each once.

#include "AutoplayRunner.h"
#include "E2EProcesses.h"

#include "engine/Json.h"
#include "engine/platform/SqlitePreferences.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = KENO_TEST_FIXTURES;

}  // namespace

TEST(LoginChainE2ETest, AReturningPlayerSeesTheUpdateOfferTheGiftAndTheSaveReminderInOrder) {
    if (!fs::exists(e2e::kAdminBinary) || !fs::exists(e2e::kServerBinary))
        GTEST_SKIP() << "keno-admin or keno-server is not built";
    autoplay::TempDir dir("keno-login-chain");
    // The token has to be on disk before the server starts, because the server and every
    // keno-admin call below read it from this same file.
    e2e::writeFile(dir.path() / "tok", e2e::randomHex(24) + "\n");
    fs::permissions(dir.path() / "tok", fs::perms::owner_read | fs::perms::owner_write);
    e2e::ServerProcess server;
    ASSERT_TRUE(server.start(dir.path(), {"--admin-token-file", (dir.path() / "tok").string()}))
        << e2e::readFile(dir.path() / "server.log");
    // Takes its arguments by value and puts the connection options in front of the subcommand.
    // Only the exit code is returned, so each setup step can be asserted to be 0.
    auto admin = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--server", server.url(), "--token-file", (dir.path() / "tok").string()});
        return e2e::run(e2e::kAdminBinary, arguments, dir.path()).exitCode;
    };

    // Level 10 with 29 logins and no e-mail: this start is the 30th login, when the reminder is due.
    const fs::path data = dir.path() / "d";
    // Asking the game for its device id in the data directory used later ties the profile and the
    // gift below to the player that the real run will be.
    const e2e::Outcome device =
        e2e::run(autoplay::kenoBinary(), {"--data-dir", data.string(), "--device-id"}, dir.path());
    ASSERT_EQ(device.exitCode, 0);
    const std::string identity = device.out.substr(0, device.out.find('\n'));
    ASSERT_EQ(admin({"profile", "push", identity, (kFixtures / "profile-l10-logins29.json").string()}), 0);
    ASSERT_EQ(admin({"version", "rules", "--platform", "android", "--recommend-below", "0.1.1"}), 0);
    ASSERT_EQ(admin({"broadcast", "send", "--device", identity, "--message", "hi", "--coins", "500"}), 0);

    // The popups are judged from this journal, which is read only after the game has exited.
    const fs::path journal = dir.path() / "e.jsonl";
    const autoplay::Exit played = autoplay::runKeno(
        {"--headless", "--server", server.url(), "--data-dir", data.string(), "--events-log",
         journal.string(), "--autoplay", "3", "--location", "Classic", "--picks", "5", "--bet", "10"},
        dir.path() / "keno.err");
    ASSERT_TRUE(played.exited && played.code == 0) << played.stderrText;

    std::vector<std::string> opened;
    bool chainComplete = false;
    for (const engine::Json& line : autoplay::readJsonLines(journal)) {
        if (line["ev"] == "popup_opened") opened.push_back(line["id"].get<std::string>());
        chainComplete = chainComplete || (line["ev"] == "post_login" && line["state"] == "COMPLETE");
    }
    EXPECT_TRUE(chainComplete);
    // Gives the position of the first opening, or opened.size() when the popup never opened. With
    // UPDATE_PROMPT, BROADCAST and SAVE_REMINDER opened in that order, the results are 0, 1 and 2,
    // and OPT_IN gives 3, which equals end.
    const auto at = [&](const char* id) {
        return std::find(opened.begin(), opened.end(), id) - opened.begin();
    };
    const long long end = static_cast<long long>(opened.size());
    // Presence is asserted before order: a missing popup sits at end, so a missing SAVE_REMINDER
    // would otherwise still pass as coming after BROADCAST.
    ASSERT_LT(at("UPDATE_PROMPT"), end);
    ASSERT_LT(at("BROADCAST"), end);
    ASSERT_LT(at("SAVE_REMINDER"), end);
    EXPECT_LT(at("UPDATE_PROMPT"), at("BROADCAST"));
    EXPECT_LT(at("BROADCAST"), at("SAVE_REMINDER"));
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "BROADCAST"), 1);
    EXPECT_EQ(at("OPT_IN"), end) << "the reminder takes the e-mail step's place";

    engine::SqlitePreferences prefs((data / "prefs.db").string());
    EXPECT_FALSE(prefs.getString("update_snooze_date").empty()) << "closing the offer starts its snooze";
    const auto profile = engine::parseJson(prefs.getString(velmora::data::UserInfo::kUserInfoKey));
    ASSERT_TRUE(profile);
    // The pushed profile had 29 logins and the run adds one, which also shows that the game played
    // on the pushed profile and not on a fresh one.
    EXPECT_EQ((*profile)["logins"], 30);
}
