// keno-admin as an operator runs it: its command line, its exit codes, and every command against a
// real keno-server on loopback.

#include "e2e/ChildProcesses.h"

#include "engine/Json.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

class AdminCliE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kAdminBinary)) GTEST_SKIP() << "keno-admin is not built: " << kAdminBinary;
        _dir = fs::temp_directory_path() / ("keno-admin-e2e-" + randomHex(8));
        fs::create_directories(_dir);
        _token = randomHex(24);
        writeFile(_dir / "admin-token", _token + "\n");
        fs::permissions(_dir / "admin-token", fs::perms::owner_read | fs::perms::owner_write);
    }

    void TearDown() override {
        _server.stop();
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }

    void startServer(bool withToken = true) {
        if (!fs::exists(kServerBinary)) GTEST_SKIP() << "keno-server is not built: " << kServerBinary;
        std::vector<std::string> args;
        if (withToken) args = {"--admin-token-file", (_dir / "admin-token").string()};
        ASSERT_TRUE(_server.start(_dir, args)) << readFile(_dir / "server.log");
    }

    Outcome admin(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--server", _server.url(), "--token-file", (_dir / "admin-token").string()});
        return run(kAdminBinary, arguments, _dir);
    }

    fs::path file(const std::string& name, const std::string& text) {
        writeFile(_dir / name, text);
        return _dir / name;
    }

    fs::path _dir;
    std::string _token;
    ServerProcess _server;
};

TEST_F(AdminCliE2ETest, BadUsageExitsWithTwoBeforeAnythingIsSent) {
    const std::string notJson = file("not.json", "{\"challenges\": [").string();
    const std::string noList = file("nolist.json", R"({"version":"142"})").string();
    const std::string array = file("array.json", "[1,2]").string();
    const std::string wrongTypes = file("wrong.json", R"({"coins":"lots"})").string();
    const std::string emptyToken = file("empty-token", "\n\n").string();
    // The server address is unreachable: a command that got as far as sending would exit with 1.
    const std::vector<std::string> unreachable = {"--server", "http://127.0.0.1:1"};
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"broadcast"},
        {"broadcast", "send", "--message", "hi"},
        {"broadcast", "send", "--all", "--device", "dev-1", "--message", "hi"},
        {"broadcast", "send", "--all"},
        {"broadcast", "send", "--all", "--message", "   "},
        {"broadcast", "send", "--all", "--message", "hi", "--coins", "-1"},
        {"broadcast", "send", "--all", "--message", "hi", "--powerups", "lots"},
        {"version", "rules"},
        {"version", "rules", "--platform", "windows"},
        {"version", "rules", "--platform", "android", "--force-below", "1.x"},
        {"version", "rules", "--platform", "android", "--recommend-below", "1..4"},
        {"challenges", "publish"},
        {"challenges", "publish", (_dir / "missing.json").string()},
        {"challenges", "publish", notJson},
        {"challenges", "publish", noList},
        {"challenges", "list", "extra"},
        {"profile", "show"},
        {"profile", "push", "dev-1"},
        {"profile", "push", "dev-1", array},
        {"profile", "push", "dev-1", wrongTypes},
        {"purchases", "list", "--device"},
        {"inbox", "list", "--limit", "0"},
        {"inbox", "list", "--server", "ftp://127.0.0.1/"},
        {"inbox", "list", "--token-file", emptyToken},
        {"inbox", "list", "--token-file", (_dir / "no-such-token").string()},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> full = unreachable;
        full.insert(full.end(), args.begin(), args.end());
        const Outcome o = run(kAdminBinary, full, _dir, {"KENO_ADMIN_TOKEN=" + _token});
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_EQ(o.exitCode, 2) << line << "\n" << o.err;
        EXPECT_FALSE(o.err.empty()) << line;
        EXPECT_EQ(o.err.find("could not reach"), std::string::npos) << line;
    }

    // No token anywhere.
    const Outcome noToken = run(kAdminBinary, {"--server", "http://127.0.0.1:1", "inbox", "list"}, _dir);
    EXPECT_EQ(noToken.exitCode, 2);
    EXPECT_NE(noToken.err.find("KENO_ADMIN_TOKEN"), std::string::npos) << noToken.err;
}

TEST_F(AdminCliE2ETest, EveryCommandHasItsOwnHelp) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"},
             {"broadcast", "send", "--help"},
             {"version", "rules", "--help"},
             {"challenges", "publish", "--help"},
             {"challenges", "list", "--help"},
             {"inbox", "list", "--help"},
             {"profile", "show", "--help"},
             {"profile", "push", "--help"},
             {"purchases", "list", "--help"},
         }) {
        const Outcome o = run(kAdminBinary, args, _dir);
        EXPECT_EQ(o.exitCode, 0) << args.front();
        EXPECT_NE(o.out.find("Usage:"), std::string::npos) << o.out;
    }
}

TEST_F(AdminCliE2ETest, EveryCommandWorksAgainstARunningServer) {
    startServer();
    if (HasFatalFailure() || IsSkipped()) return;

    Outcome o = admin({"broadcast", "send", "--device", "dev-1", "--message", "Sorry about the outage",
                       "--coins", "250", "--powerups", "2"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("queued for device dev-1: 250 coins, 2 powerups"), std::string::npos) << o.out;
    o = admin({"broadcast", "send", "--all", "--message", "Happy new year"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("every device"), std::string::npos) << o.out;

    o = admin(
        {"version", "rules", "--platform", "android", "--force-below", "1.0.0", "--recommend-below", "142"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(
        o.out.find("android: force update below 100, recommend update below 142, rewarded update never"),
        std::string::npos)
        << o.out;

    // A set the server's challenge check accepts: three goals and rewards per challenge.
    const fs::path set = fs::path(KENO_TEST_FIXTURES) / "challenges" / "season.json";
    o = admin({"challenges", "publish", set.string()});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("live"), std::string::npos) << o.out;
    o = admin({"challenges", "publish", set.string(), "--draft"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    o = admin({"challenges", "list", "--json"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const engine::Json sets = engine::parseJson(o.out).value_or(engine::Json())["sets"];
    ASSERT_EQ(sets.size(), 2u) << o.out;
    EXPECT_EQ(sets[0]["draft"], true);
    EXPECT_EQ(sets[1]["draft"], false);
    EXPECT_EQ(sets[1]["challenges"][0]["id"], "spin100");
    o = admin({"challenges", "list"});
    EXPECT_NE(o.out.find("spin100  Winter Spin Marathon  3 goals, 1 condition"), std::string::npos) << o.out;
    o = admin({"challenges", "list", "--limit", "1", "--json"});
    EXPECT_EQ(engine::parseJson(o.out).value_or(engine::Json())["sets"].size(), 1u) << o.out;

    // A device id with a space, a slash and dots stays one path segment on the way.
    const std::string device = "odd id/../x";
    const fs::path profile = file("profile.json", R"({"username":"Mira","coins":90000,"plays":12,
        "collections":{"_timedChallengeProgress":[],"_tags":["vip"]}})");
    o = admin({"profile", "push", device, profile.string()});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("revision 12"), std::string::npos) << o.out;
    o = admin({"profile", "show", device});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("operator copy waiting for the device"), std::string::npos) << o.out;
    o = admin({"profile", "show", device, "--json"});
    const engine::Json shown = engine::parseJson(o.out).value_or(engine::Json());
    EXPECT_EQ(shown["device"], device);
    EXPECT_EQ(shown["forcePush"], true);
    EXPECT_EQ(shown["player"]["coins"], 90000);
    EXPECT_EQ(admin({"profile", "show", "x"}).exitCode, 1);

    o = admin({"inbox", "list"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("the support inbox is empty"), std::string::npos) << o.out;
    o = admin({"purchases", "list", "--device", "dev-1", "--limit", "5"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("no purchases"), std::string::npos) << o.out;

    // KENO_SERVER and KENO_ADMIN_TOKEN stand in for the options.
    o = run(kAdminBinary, {"inbox", "list"}, _dir,
            {"KENO_SERVER=" + _server.url(), "KENO_ADMIN_TOKEN=" + _token});
    EXPECT_EQ(o.exitCode, 0) << o.err;

    // The token is the operator's secret: it never shows in anything the tools print.
    EXPECT_EQ(readFile(_dir / "server.log").find(_token), std::string::npos);
}

TEST_F(AdminCliE2ETest, RefusalsExitWithOneAndTheServersReason) {
    startServer();
    if (HasFatalFailure() || IsSkipped()) return;

    Outcome o = run(kAdminBinary, {"--server", _server.url(), "inbox", "list"}, _dir,
                    {"KENO_ADMIN_TOKEN=not-the-token"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: unauthorized\n");

    o = admin({"profile", "show", "nobody"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: no profile is stored for this device\n");

    o = admin({"broadcast", "send", "--all", "--message", std::string(5000, 'x')});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: message is too long\n");

    o = run(kAdminBinary, {"--server", "http://127.0.0.1:1", "inbox", "list"}, _dir,
            {"KENO_ADMIN_TOKEN=" + _token});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: could not reach server at http://127.0.0.1:1\n");

    // A server started without a token has no admin API at all.
    _server.stop();
    startServer(false);
    if (HasFatalFailure()) return;
    o = admin({"inbox", "list"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("not found"), std::string::npos) << o.err;
}

}  // namespace
