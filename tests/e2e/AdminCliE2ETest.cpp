// keno-admin as an operator runs it: its command line, its exit codes, and every command against a
// real keno-server on loopback.

#include "AutoplayRunner.h"
#include "E2EProcesses.h"

#include "engine/Json.h"
#include "engine/platform/SqlitePreferences.h"
#include "engine/platform/SandboxStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Runs the keno-admin binary as a child process and checks its exit codes, its text and JSON
// output, and what it changes on a live server. The base fixture gives a test a private directory
// with a token file, and a server is started only where one is needed. A derived fixture adds the
// game itself, so that a payment can be followed through the sandbox store's file, the game's
// preferences and the server's list. Steps within a test build on what earlier ones stored, so
// their order matters.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using e2e::childEnvironment;
using e2e::kAdminBinary;
using e2e::kServerBinary;
using e2e::Outcome;
using e2e::randomHex;
using e2e::readFile;
using e2e::run;
using e2e::ServerProcess;
using e2e::writeFile;

// The exit codes pinned down here are 0 for success, 2 for a command line, input file or token
// problem found locally, and 1 for a refusal by the server or a server that cannot be reached.
class AdminCliE2ETest : public ::testing::Test {
protected:
    // A skip here still leads to TearDown, with _dir empty. The remove_all overload taking an
    // error_code is used there so that cleaning up cannot fail the test.
    void SetUp() override {
        if (!fs::exists(kAdminBinary)) GTEST_SKIP() << "keno-admin is not built: " << kAdminBinary;
        _dir = fs::temp_directory_path() / ("keno-admin-e2e-" + randomHex(8));
        fs::create_directories(_dir);
        _token = randomHex(24);
        // The file ends in a newline while _token does not. Tests use both forms against the same
        // server, so the newline must not count as part of the token.
        writeFile(_dir / "admin-token", _token + "\n");
        // permissions() replaces the mode by default, so group and others lose whatever access the
        // umask had left them.
        fs::permissions(_dir / "admin-token", fs::perms::owner_read | fs::perms::owner_write);
    }

    void TearDown() override {
        // The server goes first because it works in _dir and its log is there.
        _server.stop();
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }

    // GTEST_SKIP and ASSERT_TRUE return from this helper only, not from the test that called it. A
    // test body must therefore check HasFatalFailure() and IsSkipped() before it goes on.
    void startServer(bool withToken = true) {
        if (!fs::exists(kServerBinary)) GTEST_SKIP() << "keno-server is not built: " << kServerBinary;
        std::vector<std::string> args;
        if (withToken) args = {"--admin-token-file", (_dir / "admin-token").string()};
        ASSERT_TRUE(_server.start(_dir, args)) << readFile(_dir / "server.log");
    }

    // Puts the connection options in front of the command. The URL is asked for on each call, so
    // after a restart the next command goes to the new server; one must have been started before.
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
    // The first two files fail at different depths: not.json is cut off and does not parse, while
    // nolist.json is valid JSON without a challenge list. Both must be caught before sending.
    const std::string notJson = file("not.json", "{\"challenges\": [").string();
    const std::string noList = file("nolist.json", R"({"version":"142"})").string();
    const std::string array = file("array.json", "[1,2]").string();
    const std::string wrongTypes = file("wrong.json", R"({"coins":"lots"})").string();
    const std::string emptyToken = file("empty-token", "\n\n").string();
    // The server address is unreachable: a command that got as far as sending would exit with 1.
    const std::vector<std::string> unreachable = {"--server", "http://127.0.0.1:1"};
    // Each row has a single reason to be refused: a missing or doubled target, a message of blanks
    // only, a negative or non-numeric amount, a version with a letter or an empty part ("1.x",
    // "1..4"), a limit of 0, an option without its value, or a URL that is not HTTP. A new row
    // should likewise be wrong in one way only, or it proves nothing about the check it is meant
    // for.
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
        // The environment supplies a token so that a missing one cannot be the cause of the 2. The
        // last two rows must fail all the same: a --token-file that is empty or absent is not
        // replaced by the variable.
        const Outcome o = run(kAdminBinary, full, _dir, {"KENO_ADMIN_TOKEN=" + _token});
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_EQ(o.exitCode, 2) << line << "\n" << o.err;
        EXPECT_FALSE(o.err.empty()) << line;
        // This phrase is what a failed connection prints, as the refusal test below checks with
        // the same address. Its absence shows that no request was tried.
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
        // Neither server nor token is given, so help has to be answered before those are required.
        // It belongs on stdout, with errors on stderr.
        const Outcome o = run(kAdminBinary, args, _dir);
        EXPECT_EQ(o.exitCode, 0) << args.front();
        EXPECT_NE(o.out.find("Usage:"), std::string::npos) << o.out;
    }
}

TEST_F(AdminCliE2ETest, EveryCommandWorksAgainstARunningServer) {
    startServer();
    if (HasFatalFailure() || IsSkipped()) return;

    // No game has ever contacted this server, so a broadcast can be queued for a device the server
    // has not seen.
    Outcome o = admin({"broadcast", "send", "--device", "dev-1", "--message", "Sorry about the outage",
                       "--coins", "250", "--powerups", "2"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("queued for device dev-1: 250 coins, 2 powerups"), std::string::npos) << o.out;
    o = admin({"broadcast", "send", "--all", "--message", "Happy new year"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("every device"), std::string::npos) << o.out;

    // Both ways of writing a version end on one integer scale: "1.0.0" is reported as 100 and
    // "142" as 142. The threshold left out is shown as "never".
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
    // If the output does not parse, value_or gives a null value whose "sets" has size 0, so the
    // size check fails and prints the output instead of throwing.
    const engine::Json sets = engine::parseJson(o.out).value_or(engine::Json())["sets"];
    // This must be an ASSERT: sets is const, and indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(sets.size(), 2u) << o.out;
    // The draft was published second and is listed first; the live set follows it unchanged.
    EXPECT_EQ(sets[0]["draft"], true);
    EXPECT_EQ(sets[1]["draft"], false);
    EXPECT_EQ(sets[1]["challenges"][0]["id"], "spin100");
    o = admin({"challenges", "list"});
    EXPECT_NE(o.out.find("spin100  Winter Spin Marathon  3 goals, 1 condition"), std::string::npos) << o.out;
    o = admin({"challenges", "list", "--limit", "1", "--json"});
    // Two sets are stored by now, so a result of one shows that the limit took effect.
    EXPECT_EQ(engine::parseJson(o.out).value_or(engine::Json())["sets"].size(), 1u) << o.out;

    // A device id with a space, a slash and dots stays one path segment on the way.
    const std::string device = "odd id/../x";
    // "plays" doubles as the profile's revision, which is why the push below must answer "revision
    // 12".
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
    // The text form says "operator copy waiting for the device" for this same state. No game runs
    // in this test, so nothing picks the copy up in between.
    EXPECT_EQ(shown["forcePush"], true);
    EXPECT_EQ(shown["player"]["coins"], 90000);
    // Were the path resolved on the way, "odd id/../x" would collapse to "x" and the profile would
    // be stored there. Exit code 1 shows that nothing is.
    EXPECT_EQ(admin({"profile", "show", "x"}).exitCode, 1);

    o = admin({"inbox", "list"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The broadcasts queued above do not count as support mail. An empty list is a success, not an
    // error.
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

    // The wrong token comes through the environment, without --token-file. Standard error is
    // compared as a whole here, so an extra line of output would fail the test too.
    Outcome o = run(kAdminBinary, {"--server", _server.url(), "inbox", "list"}, _dir,
                    {"KENO_ADMIN_TOKEN=not-the-token"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: unauthorized\n");

    o = admin({"profile", "show", "nobody"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: no profile is stored for this device\n");

    // The length limit is the server's: the tool sends the 5000 characters and passes the refusal
    // on, hence 1 and not 2.
    o = admin({"broadcast", "send", "--all", "--message", std::string(5000, 'x')});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: message is too long\n");

    // The same unreachable address as in the usage test, but with a valid command: this one gets
    // as far as sending and so exits with 1.
    o = run(kAdminBinary, {"--server", "http://127.0.0.1:1", "inbox", "list"}, _dir,
            {"KENO_ADMIN_TOKEN=" + _token});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "keno-admin: could not reach server at http://127.0.0.1:1\n");

    // A server started without a token has no admin API at all.
    _server.stop();
    // The second start uses the same directory. Only a fatal failure needs checking afterwards,
    // since the first start already found the binary.
    startServer(false);
    if (HasFatalFailure()) return;
    o = admin({"inbox", "list"});
    EXPECT_EQ(o.exitCode, 1);
    // admin() still sends a valid token, so the answer is about the missing route and not about
    // authorization.
    EXPECT_NE(o.err.find("not found"), std::string::npos) << o.err;
}


// --- the store against the real server ------------------------------------------------------------

// A player buying through the sandbox store while keno is killed at the worst moments, then the
// operator looking at the records.
class StoreE2ETest : public AdminCliE2ETest {
protected:
    void SetUp() override {
        // The base comes first because startServer() needs the directory and the token file it
        // creates.
        AdminCliE2ETest::SetUp();
        if (IsSkipped()) return;
        startServer();
        // Sessions of one test share this directory. What a killed run leaves in it is what the
        // next start has to sort out.
        _data = _dir / "keno-data";
        fs::create_directories(_data);
    }

    // Plays one session to its end and returns how it ended; a death by signal is reported in the
    // result. The extra options follow the fixed ones.
    autoplay::Exit keno(std::vector<std::string> extra, int rounds = 1) {
        std::vector<std::string> args = {"--headless", "--data-dir", _data.string(), "--server", _server.url(),
                                         "--autoplay", std::to_string(rounds), "--location", "Classic", "--picks",
                                         "5", "--bet", "10", "--summary", (_dir / "summary.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::error_code ignored;
        // A killed run writes no summary. Without this removal, summary() would return the numbers
        // of the session before it.
        fs::remove(_dir / "summary.json", ignored);
        return autoplay::runKeno(args, _dir / "keno-stderr.txt", std::chrono::minutes(2));
    }
    engine::Json summary() const {
        // A missing or broken summary becomes an empty object, so checks on its fields fail
        // normally instead of throwing.
        return engine::parseJson(readFile(_dir / "summary.json")).value_or(engine::Json::object());
    }
    std::vector<engine::SandboxStore::Payment> payments() const {
        // Opens the store's file anew on each call, so the result is what reached the disk, also
        // after a kill.
        engine::SandboxStore store((_data / engine::SandboxStore::kFileName).string(), {},
                                   engine::SandboxStore::Outcome::ASK);
        return store.payments();
    }
    // Order numbers the server holds, from keno-admin's list.
    std::set<std::string> serverOrders() {
        std::set<std::string> orders;
        Outcome o = admin({"--json", "purchases", "list"});
        auto json = engine::parseJson(o.out);
        // Output that does not parse gives an empty set, which then differs from the expected
        // orders.
        if (!json) return orders;
        for (const auto& p : (*json)["purchases"]) orders.insert(p["order_number"].get<std::string>());
        return orders;
    }

    std::size_t unsentRecords() const {
        engine::SqlitePreferences prefs((_data / "prefs.db").string());
        // The outbox is a JSON array in the game's preferences with one entry per purchase record
        // the server has yet to confirm. An absent key counts as 0, and so does text that is not
        // an array.
        auto outbox = engine::parseJson(prefs.getString("PurchaseOutbox", "[]"));
        return outbox && outbox->is_array() ? outbox->size() : 0;
    }

    fs::path _data;
};

TEST_F(StoreE2ETest, AKilledPurchaseIsCreditedOnceAtTheNextStartAndRecordedOnce) {
    if (HasFatalFailure() || IsSkipped()) return;

    // The test sends no signal itself: the chosen outcome ends the process right after payment,
    // before any coins are credited.
    autoplay::Exit died = keno({"--buy", "coins2", "--store-outcome", "kill-after-pay"});
    ASSERT_EQ(died.signal, SIGKILL) << died.stderrText;
    ASSERT_EQ(payments().size(), 1u);
    EXPECT_EQ(payments()[0].state, "paid");

    autoplay::Exit next = keno({});
    ASSERT_TRUE(next.exited && next.code == 0) << next.stderrText;
    engine::Json s = summary();
    ASSERT_EQ(s["purchases"].size(), 1u) << s.dump(2);
    EXPECT_EQ(s["purchases"][0]["sku"], "coins2");
    EXPECT_EQ(s["purchases"][0]["coins"], 6000);
    // The session was not asked to buy anything. It found the paid order in the store, credited it
    // and marked it as restored.
    EXPECT_EQ(s["purchases"][0]["restored"], true);
    EXPECT_NE(std::find(s["messages"].begin(), s["messages"].end(), "Purchase Restored!"), s["messages"].end())
        << s.dump(2);
    EXPECT_EQ(payments()[0].state, "consumed");

    // Killed after the credit, before the store consumed it: the next start consumes it unpaid.
    died = keno({"--buy", "coins2", "--store-outcome", "kill-before-consume"});
    ASSERT_EQ(died.signal, SIGKILL) << died.stderrText;
    ASSERT_EQ(payments().size(), 2u);
    // The store says "paid" just as after the first kill, so its state alone cannot tell whether
    // the coins were already given. That knowledge has to come from the game's own data.
    EXPECT_EQ(payments()[1].state, "paid");
    next = keno({}, 2);
    ASSERT_TRUE(next.exited && next.code == 0) << next.stderrText;
    s = summary();
    EXPECT_TRUE(s["purchases"].empty()) << s.dump(2);
    // The balance must be explained by play alone. Crediting coins2 again during the run would
    // leave coinsEnd 6000 above this sum.
    EXPECT_EQ(s["coinsEnd"].get<long long>(),
              s["coinsStart"].get<long long>() - s["totalBet"].get<long long>() + s["totalWon"].get<long long>() +
                  s["levelUpCoins"].get<long long>())
        << s.dump(2);
    EXPECT_EQ(payments()[1].state, "consumed");

    // Records are sent while a session runs, so up to three more give the outbox time to drain.
    // Their results are not checked; the comparison below decides.
    for (int run = 0; run < 3 && unsentRecords() > 0; ++run) keno({}, 2);
    std::set<std::string> expected;
    for (const auto& p : payments()) expected.insert(p.transactionId);
    EXPECT_EQ(serverOrders(), expected) << "one server record per payment, never a test order";

    // The operator refunds one; the list keeps the record and shows when.
    const std::string order = *expected.begin();
    Outcome o = admin({"purchases", "refund", order});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("marked refunded"), std::string::npos) << o.out;
    o = admin({"purchases", "refund", order});
    EXPECT_EQ(o.exitCode, 1) << "a second refund of the same order is refused";
    o = admin({"purchases", "refund", "SANDBOX.nosuchorder"});
    EXPECT_EQ(o.exitCode, 1);
    o = admin({"purchases", "list"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("refunded"), std::string::npos) << o.out;
    // The search for "UTC" starts at the order number, so the time must come after it. If the
    // order is absent, the start is npos and the search fails as well.
    EXPECT_NE(o.out.find("UTC", o.out.find(order)), std::string::npos) << o.out;
    // A refund marks the record and does not remove it, so both orders are still listed.
    EXPECT_EQ(serverOrders().size(), 2u);

    // The runs' analytics reached the server, each line once however often a batch was sent.
    next = keno({}, 3);
    ASSERT_TRUE(next.exited && next.code == 0) << next.stderrText;
    o = admin({"--json", "analytics"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    auto counts = engine::parseJson(o.out);
    ASSERT_TRUE(counts) << o.out;
    // Stays 0 if the server has no such event, which the lower bound below then reports.
    long long loaded = 0;
    for (const auto& e : (*counts)["events"]) {
        if (e["name"] == "Location_Loaded") loaded = e["count"].get<long long>();
    }
    std::size_t linesInFile = 0;
    for (const auto& line : autoplay::readJsonLines(_data / "analytics.jsonl"))
        linesInFile += line.value("name", "") == "Location_Loaded" ? 1 : 0;
    EXPECT_GE(loaded, 1) << o.out;
    // The server may lag behind, since a batch can still be unsent when a session ends. With 5
    // lines in the file, 3 on the server is fine, but 6 would mean that a batch was counted twice.
    EXPECT_LE(loaded, static_cast<long long>(linesInFile)) << "never more than the device logged";
    o = admin({"analytics"});
    EXPECT_NE(o.out.find("Location_Loaded"), std::string::npos) << o.out;
}

// --buy piggy1 goes the way a player breaks the piggy bank: the top bar's piggy, its popup's buy
// button, the payment sheet; every ticket becomes a coin, recorded once with the pack's quantity.
// Before it, a pack from the store after the free collect: its reward shows over the store (the
// reward popup made for the collect used to come up beneath it, and the run stalled).
TEST_F(StoreE2ETest, APackAfterTheCollectAndThePiggyFromItsOwnPopup) {
    if (HasFatalFailure() || IsSkipped()) return;
    const fs::path profile = _dir / "profile.json";
    // 2500 tickets must turn into exactly 2500 coins when the piggy is broken.
    std::ofstream(profile) << R"({"tickets": 2500})";
    const fs::path events = _dir / "events.jsonl";
    autoplay::Exit run = keno({"--profile", profile.string(), "--events-log", events.string(), "--collect",
                               "--buy", "coins1", "--buy", "piggy1", "--store-outcome", "success"});
    ASSERT_TRUE(run.exited && run.code == 0) << run.stderrText;
    engine::Json s = summary();
    EXPECT_EQ(s["collects"], 1) << s.dump(2);
    ASSERT_EQ(s["purchases"].size(), 2u) << s.dump(2);
    EXPECT_EQ(s["purchases"][0]["sku"], "coins1");
    EXPECT_EQ(s["purchases"][1]["sku"], "piggy1");
    EXPECT_EQ(s["purchases"][1]["coins"], 2500);
    // The piggy's popup opened, and the store did not open for it.
    std::vector<std::string> opened;
    for (const auto& line : autoplay::readJsonLines(events))
        if (line.value("ev", "") == "popup_opened") opened.push_back(line.value("id", ""));
    const auto piggy = std::find(opened.begin(), opened.end(), "PIGGY");
    // The search below starts from this iterator, so it has to be valid.
    ASSERT_NE(piggy, opened.end());
    // Only popups from PIGGY onwards count: coins1 was bought in the store earlier in the same
    // run, and that opening is expected.
    EXPECT_EQ(std::find(piggy, opened.end(), "STORE"), opened.end()) << "the piggy is not broken in the store";

    for (int again = 0; again < 3 && unsentRecords() > 0; ++again) keno({}, 1);
    Outcome o = admin({"--json", "purchases", "list"});
    auto listed = engine::parseJson(o.out);
    ASSERT_TRUE(listed) << o.out;
    ASSERT_EQ((*listed)["purchases"].size(), 2u) << o.out;
    int piggyRecords = 0;
    for (const auto& p : (*listed)["purchases"]) {
        const engine::Json& record = p["purchase"];
        if (record["purchased"] != "piggy1") continue;
        ++piggyRecords;
        // The quantity counts packs, not coins: it is 1 although the purchase brought 2500 coins.
        EXPECT_EQ(record["qty"], 1) << "a pack of type NONE counts one";
    }
    EXPECT_EQ(piggyRecords, 1) << o.out;
}

// Kill -9 at random moments of sessions that buy: every payment ends up credited exactly once and
// recorded once. Bounded here; scripts/store-kill-loop runs the long version.
TEST_F(StoreE2ETest, RandomKillsAroundBuyingNeverLoseOrDoubleAPayment) {
    if (HasFatalFailure() || IsSkipped()) return;
    std::mt19937 random(std::random_device{}());
    // The delay differs from pass to pass, so the kill lands at different points of startup,
    // buying and play. The generator is not seeded with a fixed value, and no two runs of the test
    // need be alike.
    std::uniform_int_distribution<int> killAfterMs(300, 3000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int kills = 0;
    // The deadline is read only between passes, so a pass already begun may run beyond the 90
    // seconds.
    for (int i = 0; i < 8 && std::chrono::steady_clock::now() < deadline; ++i) {
        autoplay::KenoProcess process;
        std::vector<std::string> args = {"--headless", "--data-dir", _data.string(), "--server", _server.url(),
                                         "--autoplay", "2", "--location", "Classic", "--picks", "5", "--bet", "10",
                                         "--buy", "coins1", "--buy", "powerups1", "--store-outcome", "success"};
        ASSERT_TRUE(process.start(args, _dir / "kill-stderr.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        process.signal(SIGKILL);
        autoplay::Exit e = process.wait(std::chrono::seconds(30));
        // Adds 1 only if the signal ended the process; a session that finished before it does not
        // count. At least one real kill is required at the end.
        kills += e.signal == SIGKILL;
    }
    // One undisturbed session, in which payments left open by the last kill can be credited and
    // consumed.
    autoplay::Exit last = keno({}, 1);
    ASSERT_TRUE(last.exited && last.code == 0) << last.stderrText;
    // A record still unsent when that run ended goes out with the next session, as on a phone.
    for (int run = 0; run < 3 && unsentRecords() > 0; ++run) keno({}, 2);

    EXPECT_EQ(unsentRecords(), 0u);
    std::set<std::string> paid;
    // The store's payments are the reference: the ledger, the profile's counter and the server's
    // list are each compared with them below.
    for (const auto& p : payments()) {
        EXPECT_EQ(p.state, "consumed") << p.transactionId;
        paid.insert(p.transactionId);
    }
    engine::SqlitePreferences prefs((_data / "prefs.db").string());
    auto ledger = engine::parseJson(prefs.getString("PurchaseLedger", "[]"));
    ASSERT_TRUE(ledger);
    std::set<std::string> credited;
    // insert() reports false for a number already present, so a ledger of A, B, A fails at the
    // third entry. Comparing the sets alone would hide that.
    for (const auto& order : *ledger) EXPECT_TRUE(credited.insert(order.get<std::string>()).second) << order;
    EXPECT_EQ(credited, paid) << "every payment credited, none twice";
    auto profile = engine::parseJson(prefs.getString("UserInfo"));
    ASSERT_TRUE(profile);
    // The profile's own counter is a separate value from the ledger, so it could drift even when
    // the ledger is right.
    EXPECT_EQ((*profile)["purchases"].get<std::size_t>(), paid.size());
    EXPECT_EQ(serverOrders(), paid);
    EXPECT_GT(kills, 0);
    // The kill times are random, so the test report keeps how many kills and payments this run
    // covered.
    RecordProperty("kills", kills);
    RecordProperty("payments", static_cast<int>(paid.size()));
}

}  // namespace
