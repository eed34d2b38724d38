// Timed challenges from the operator's publish to the player's badges: keno-admin against a real
// keno-server on loopback, the game's autoplay collecting three badges, the badge picture cached once.

#include "AutoplayRunner.h"
#include "e2e/E2EProcesses.h"

#include "engine/Json.h"
#include "engine/platform/SqlitePreferences.h"
#include "profile/UserInfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Feeds a real server badge pictures, a season and a player profile through keno-admin, runs keno
// against it and checks the outcome from outside: exit codes, summary, events log, prefs.db,
// picture cache and server metrics. The device id has to be read from keno before a profile can be
// pushed to it, and the later runs must use the same data directory to stay that player. Both
// tests follow the challenge spin1007, one through an undisturbed run, the other through a kill
// and a restart.
const fs::path kFixtures = KENO_TEST_FIXTURES;

class ChallengesE2ETest : public ::testing::Test {
protected:
    // Missing binaries skip the test, while a server that does not start fails it and shows its
    // log.
    void SetUp() override {
        if (!fs::exists(e2e::kAdminBinary) || !fs::exists(e2e::kServerBinary))
            GTEST_SKIP() << "keno-admin or keno-server is not built";
        // Written before the server starts, because the server and keno-admin are both pointed at
        // this one file and so share the token.
        e2e::writeFile(dir.path() / "tok", e2e::randomHex(24) + "\n");
        fs::permissions(dir.path() / "tok", fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(server.start(dir.path(), {"--admin-token-file", (dir.path() / "tok").string(), "--badge-dir",
                                              (dir.path() / "b").string()}))
            << e2e::readFile(dir.path() / "server.log");
    }
    // Puts the server address and token file in front of the subcommand, so callers pass the
    // subcommand and its operands alone.
    e2e::Outcome admin(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--server", server.url(), "--token-file", (dir.path() / "tok").string()});
        return e2e::run(e2e::kAdminBinary, arguments, dir.path());
    }
    // How many badge pictures the server has answered, from its metrics page.
    long long badgeRequests() {
        const e2e::Outcome page = e2e::run("/usr/bin/curl", {"-s", server.url() + "/metrics"}, dir.path());
        long long total = 0;
        // The route label itself contains a closing brace, which [^}]* cannot cross, so it is
        // spelled out in full. Counts of lines with different other labels are added up: 1 and 2
        // give 3.
        const std::regex line(R"(\n[a-z_]+_total\{[^}]*route="/content/Badges/\{file\}"[^}]*\} (\d+))");
        for (std::sregex_iterator it(page.out.begin(), page.out.end(), line), end; it != end; ++it)
            total += std::stoll((*it)[1]);
        return total;
    }

    // Declared before server, so it is destroyed after it and the directory still exists while the
    // server object is torn down.
    autoplay::TempDir dir{"keno-challenges"};
    e2e::ServerProcess server;
};

}  // namespace

TEST_F(ChallengesE2ETest, ASeasonIsPublishedPlayedToThreeBadgesAndItsPictureFetchedOnce) {
    EXPECT_EQ(admin({"badges", "upload", (kFixtures / "badges/spin.png").string()}).exitCode, 0);
    for (const char* badge : {"win.png", "earn.png"})
        ASSERT_EQ(admin({"badges", "upload", (kFixtures / "badges" / badge).string()}).exitCode, 0);

    const std::string broken = (kFixtures / "challenges/broken.json").string();
    // Called without the admin() helper, so validation gets no server address or token and has to
    // work from the file alone.
    const e2e::Outcome refused = e2e::run(e2e::kAdminBinary, {"challenges", "validate", broken}, dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    // Indexes count from 0, so challenges[1] is the second entry. This message and the next are
    // expected from one run: validation must go on after the first problem.
    EXPECT_NE(refused.out.find(broken + ": challenges[1] (spin100).goals: no goal for badge level 1"), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find(broken + ": challenges[2] (gems).rewards[0].itemType"), std::string::npos);
    EXPECT_EQ(admin({"challenges", "publish", broken}).exitCode, 1) << "the server refuses it too";
    EXPECT_EQ(admin({"challenges", "publish", (kFixtures / "challenges/season.json").string()}).exitCode, 0);

    if (fs::exists("/usr/bin/curl")) {
        // The encoded slash keeps curl from folding the dots away, so the server receives the name
        // as written. Decoded, it would lead from the badge directory b up to s.db beside it; the
        // answer has to be that of a missing file.
        const e2e::Outcome escape =
            e2e::run("/usr/bin/curl", {"-so", "/dev/null", "-w", "%{http_code}", server.url() + "/content/Badges/..%2Fs.db"},
                     dir.path());
        EXPECT_EQ(escape.out, "404");
    }

    const fs::path data = dir.path() / "d";
    const e2e::Outcome device = e2e::run(autoplay::kenoBinary(), {"--data-dir", data.string(), "--device-id"}, dir.path());
    ASSERT_EQ(device.exitCode, 0);
    const std::string identity = device.out.substr(0, device.out.find('\n'));
    ASSERT_EQ(identity.size(), 32u) << device.out;
    ASSERT_EQ(admin({"profile", "push", identity, (kFixtures / "profile-level5.json").string()}).exitCode, 0);

    const fs::path summaryFile = dir.path() / "s.json";
    const autoplay::Exit played =
        autoplay::runKeno({"--headless", "--server", server.url(), "--data-dir", data.string(), "--autoplay", "61",
                           "--location", "Classic", "--picks", "5", "--bet", "100", "--summary", summaryFile.string(),
                           "--events-log", (dir.path() / "events.jsonl").string()},
                          dir.path() / "keno.err", std::chrono::minutes(5));
    ASSERT_TRUE(played.exited) << e2e::readFile(dir.path() / "keno.err");
    ASSERT_EQ(played.code, 0) << e2e::readFile(dir.path() / "keno.err");
    const auto summary = engine::parseJson(e2e::readFile(summaryFile));
    ASSERT_TRUE(summary);
    // One addend for each badge level: 8,500 coins here and 6 powerups below.
    EXPECT_EQ((*summary)["challengeCoins"], 1000 + 2500 + 5000);
    EXPECT_EQ((*summary)["challengePowerups"], 1 + 2 + 3);
    // Challenge coins are a separate item, not part of totalWon. From 10,000 with 6,100 bet, 4,000
    // won, no level-up and 8,500 from challenges, the end is 16,400.
    EXPECT_EQ((*summary)["coinsEnd"].get<long long>(),
              (*summary)["coinsStart"].get<long long>() - (*summary)["totalBet"].get<long long>() +
                  (*summary)["totalWon"].get<long long>() + (*summary)["levelUpCoins"].get<long long>() +
                  (*summary)["challengeCoins"].get<long long>());

    // Adds 1 for each matching event. Three are required, so the full sum paid in a single collect
    // would not pass.
    int collects = 0;
    for (const engine::Json& line : autoplay::readJsonLines(dir.path() / "events.jsonl"))
        collects += line["ev"] == "challenge_collect";
    EXPECT_EQ(collects, 3);

    {
        // The enclosing block closes the store before keno is started again on the same directory.
        engine::SqlitePreferences prefs((data / "prefs.db").string());
        const auto profile = engine::parseJson(prefs.getString(velmora::data::UserInfo::kUserInfoKey));
        ASSERT_TRUE(profile);
        // Without this flag a profile that lacks the record would pass, since the loop would then
        // check nothing.
        bool found = false;
        for (const engine::Json& record : (*profile)["collections"]["_timedChallengeProgress"]) {
            if (record["id"] != "spin1007") continue;
            found = true;
            EXPECT_EQ(record["bl"], 3);
            EXPECT_EQ(record["c"], 3);
            EXPECT_GT(record["cUtc"].get<long long>(), 0);
        }
        EXPECT_TRUE(found) << profile->dump();
    }

    const std::string port = server.url().substr(server.url().rfind(':') + 1);
    // The cache names a file after its whole URL, with colons and slashes percent-encoded so that
    // it stays a single file name. The port comes from the running server.
    const std::string cached = "http%3A%2F%2F127.0.0.1%3A" + port + "%2Fcontent%2FBadges%2Fspin.png";
    ASSERT_TRUE(fs::exists(data / "Cache" / cached));
    const auto index = engine::parseJson(e2e::readFile(data / "cache.mem"));
    ASSERT_TRUE(index);
    bool indexed = false;
    for (const engine::Json& item : (*index)["_items"]["_values"])
        indexed = indexed || (item["_fileName"] == cached && item["_fileSize"] == fs::file_size(data / "Cache" / cached));
    EXPECT_TRUE(indexed) << index->dump();

    // The picture comes from the cache from now on, even with the server's file gone.
    fs::remove(dir.path() / "b" / "spin.png");
    // Taken after the file is removed and before the next start, so a request for the picture by
    // that run would show as a higher count.
    const long long before = badgeRequests();
    // A new process has nothing in memory from the earlier run, so the data directory is what it
    // can draw the picture from.
    const autoplay::Exit shot = autoplay::runKeno({"--headless", "--server", server.url(), "--data-dir", data.string(),
                                                   "--scene", "challenges", "--screenshot",
                                                   (dir.path() / "c.png").string(), "--at", "4"},
                                                  dir.path() / "shot.err");
    ASSERT_TRUE(shot.exited);
    EXPECT_EQ(shot.code, 0) << e2e::readFile(dir.path() / "shot.err");
    EXPECT_TRUE(fs::exists(dir.path() / "c.png"));
    if (fs::exists("/usr/bin/curl")) {
        EXPECT_EQ(badgeRequests(), before);
    }
}

TEST_F(ChallengesE2ETest, AKillDuringABadgePopupLosesNothingAndPaysOnce) {
    // The other two pictures are not uploaded here, and publishing the season is still expected to
    // succeed.
    ASSERT_EQ(admin({"badges", "upload", (kFixtures / "badges/spin.png").string()}).exitCode, 0);
    ASSERT_EQ(admin({"challenges", "publish", (kFixtures / "challenges/season.json").string()}).exitCode, 0);
    const fs::path data = dir.path() / "d";
    const e2e::Outcome device = e2e::run(autoplay::kenoBinary(), {"--data-dir", data.string(), "--device-id"}, dir.path());
    ASSERT_EQ(device.exitCode, 0);
    ASSERT_EQ(admin({"profile", "push", device.out.substr(0, 32), (kFixtures / "profile-level5.json").string()}).exitCode, 0);

    // Both runs share the data directory but write logs and summaries under their own names, so
    // the second summary covers the second run alone.
    auto play = [&](int rounds, const std::string& name) {
        return std::vector<std::string>{"--headless", "--server", server.url(), "--data-dir", data.string(), "--autoplay",
                                        std::to_string(rounds), "--location", "Classic", "--picks", "5", "--bet", "100",
                                        "--summary", (dir.path() / (name + ".json")).string(), "--events-log",
                                        (dir.path() / (name + ".jsonl")).string()};
    };
    // Gives a null Json if the profile or the record is missing. It is called once the keno
    // process has ended, and closes the store again before the next one starts.
    auto record = [&]() {
        engine::SqlitePreferences prefs((data / "prefs.db").string());
        const engine::Json profile =
            engine::parseJson(prefs.getString(velmora::data::UserInfo::kUserInfoKey)).value_or(engine::Json::object());
        const engine::Json records = profile.value("collections", engine::Json::object())
                                         .value("_timedChallengeProgress", engine::Json::array());
        for (const engine::Json& r : records)
            if (r.value("id", "") == "spin1007") return r;
        return engine::Json();
    };

    // Killed while the first badge's popup is up, before its reward is collected.
    autoplay::KenoProcess keno;
    ASSERT_TRUE(keno.start(play(40, "first"), dir.path() / "first.err"));
    bool popupUp = false;
    // Up to 3,000 polls with 10 ms of sleep each, so at least 30 seconds pass before the popup is
    // given up.
    for (int i = 0; i < 3000 && !popupUp; ++i) {
        for (const engine::Json& line : autoplay::readJsonLines(dir.path() / "first.jsonl"))
            popupUp = popupUp || (line["ev"] == "popup_opened" && line["id"] == "REWARDS_TIMED_CHALLENGE");
        if (!popupUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(popupUp);
    keno.signal(SIGKILL);
    keno.wait(std::chrono::seconds(10));
    const engine::Json killed = record();
    ASSERT_TRUE(killed.is_object());
    EXPECT_EQ(killed["bl"], 1);
    // Time passes between the popup event and the signal, so the kill may land before or after the
    // reward is stored. Both are accepted, and the value decides the sum expected at the end.
    const int collectedAtKill = killed["c"].get<int>();
    EXPECT_LE(collectedAtKill, 1);

    // The next badge pays what was owed first, each level once.
    const autoplay::Exit second = autoplay::runKeno(play(25, "second"), dir.path() / "second.err", std::chrono::minutes(3));
    ASSERT_EQ(second.code, 0) << e2e::readFile(dir.path() / "second.err");
    const engine::Json after = record();
    EXPECT_EQ(after["bl"], 2);
    EXPECT_EQ(after["c"], 2);
    const auto summary = engine::parseJson(e2e::readFile(dir.path() / "second.json"));
    ASSERT_TRUE(summary);
    // If the first reward was still owed, the second run pays 1,000 + 2,500 = 3,500; if it was
    // already collected, 2,500. Paying it twice would show 3,500 in the latter case, and a third
    // level would add to either sum.
    EXPECT_EQ((*summary)["challengeCoins"], (collectedAtKill == 0 ? 1000 : 0) + 2500);
}
