// The profile's device and server copies against a real keno-server on loopback: saving, restoring,
// the merge rule, an operator's push, refused saves and a server that goes away during play.

#include "engine/Json.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/CurlHttpClient.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/DailyGoalManager.h"
#include "locations/LocationContext.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using engine::Json;
using velmora::data::UserInfo;

namespace {

namespace fs = std::filesystem;

const std::string kServerBinary = KENO_BIN_DIR "/keno-server";

// One keno-server child process. The first line it prints names the address it listens on.
class KenoServer {
public:
    KenoServer() = default;
    // The object owns a child process and a pipe end, and a copy's destructor would stop the same
    // child and close the same descriptor a second time.
    KenoServer(const KenoServer&) = delete;
    KenoServer& operator=(const KenoServer&) = delete;
    ~KenoServer() { stop(); }

    // Starts the child with its stdout on a pipe and returns once the address line has arrived. On
    // failure it returns false with the reason in problem, and no child or descriptor is left
    // behind.
    bool start(const std::vector<std::string>& arguments, const fs::path& logFile, std::string& problem) {
        int out[2];
        if (pipe(out) != 0) {
            problem = "pipe failed";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in this order in the child: the write end becomes stdout first, and only
        // then are both original pipe descriptors closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<std::string> args = {kServerBinary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&_pid, kServerBinary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end. While it stayed open, a child that died early
        // would never produce end of file, and readLine would wait out its full 60 seconds.
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            _pid = -1;
            problem = "cannot start " + kServerBinary;
            return false;
        }
        _stdout = out[0];
        const std::optional<std::string> line = readLine(std::chrono::seconds(60));
        const std::string prefix = "listening on ";
        if (!line || line->rfind(prefix, 0) != 0) {
            // The log is added to the message because the server's stderr goes there, and it is
            // read before stop ends the child.
            problem = "keno-server did not report its address: " + line.value_or("(nothing)") + "\n" +
                      readAll(logFile);
            stop();
            return false;
        }
        _address = line->substr(prefix.size());
        return true;
    }

    // Asks with SIGTERM, polls for up to 10 seconds, then uses SIGKILL so that a hanging server
    // cannot block the suite. Both members are reset to -1, so a second call, such as the
    // destructor's after TearDown, does nothing.
    void stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int status = 0;
            while (waitpid(_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(_pid, SIGKILL);
                    waitpid(_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            _pid = -1;
        }
        // The read end stays open for as long as the child lives, since a write to a pipe without
        // a reader would raise SIGPIPE in the server.
        if (_stdout >= 0) {
            close(_stdout);
            _stdout = -1;
        }
    }

    // HOST:PORT
    const std::string& address() const { return _address; }

    static std::string readAll(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // Reads one byte at a time so that nothing after the newline is consumed. Each poll waits at
    // most 100 ms, which lets the loop notice its deadline even when the child prints nothing.
    std::optional<std::string> readLine(std::chrono::seconds timeout) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{_stdout, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            // End of file means the child closed its stdout, usually by exiting; a line without
            // its newline is dropped and not returned as an address.
            if (read(_stdout, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

    pid_t _pid = -1;
    int _stdout = -1;
    std::string _address;
};

class VersionedAppInfo : public engine::AppInfo {
public:
    std::string version() const override { return "1.4.2"; }
    fs::path dataDirectory() override { return fs::temp_directory_path(); }
    int targetFrameRate() const override { return 60; }
    void setTargetFrameRate(int) override {}
    int sleepTimeout() const override { return kSleepSystemSetting; }
    void setSleepTimeout(int) override {}
    bool openURL(const std::string&) override { return false; }
};

std::string randomHex(std::size_t bytes) {
    std::random_device device;
    std::string text;
    // The width of two keeps leading zeros: the byte 0x0a gives "0a", so the length is always
    // twice the number of bytes.
    for (std::size_t i = 0; i < bytes; ++i) text += fmt::format("{:02x}", device() & 0xFF);
    return text;
}

// Each run of the suite is one database: SQLite in a temporary file, or the PostgreSQL database that
// KENO_TEST_PG names.
class ProfileE2ETest : public ::testing::TestWithParam<const char*> {
protected:
    // The server comes first because its port is known only once it runs, and the base URL is
    // built from it. The singletons are reset after the preferences and app info are installed, so
    // no state from an earlier test carries over. A skip in here bypasses the test body, but
    // TearDown still runs.
    void SetUp() override {
        if (!fs::exists(kServerBinary)) GTEST_SKIP() << "keno-server is not built: " << kServerBinary;
        if (std::string(GetParam()) == "Postgres") {
            const char* pg = std::getenv("KENO_TEST_PG");
            if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "KENO_TEST_PG names no PostgreSQL database";
            _database = pg;
        }
        _dir = fs::temp_directory_path() / ("keno-profile-e2e-" + randomHex(8));
        fs::create_directories(_dir);
        if (_database.empty()) _database = "sqlite:" + (_dir / "server.db").string();
        _token = randomHex(24);
        {
            std::ofstream tokenFile(_dir / "admin-token");
            tokenFile << _token << "\n";
        }
        fs::permissions(_dir / "admin-token", fs::perms::owner_read | fs::perms::owner_write);
        startServer("127.0.0.1:0");
        // A failed ASSERT inside startServer returns from that helper only, so SetUp has to check
        // for it before going on.
        if (HasFatalFailure()) return;

        engine::Preferences::setInstance(&_prefs);
        engine::AppInfo::setInstance(&_app);
        UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        VelmoraWebServices::resetInstance();
        // The client gets this world's dispatcher, which is why the waiting helpers step _world's
        // frames and do not merely sleep.
        _http = VelmoraWebServices::createHttpClient(_world.dispatcher());
        VelmoraWebServices::instance()->setHttpClient(_http.get());
        VelmoraWebServices::instance()->setBaseUrl(baseUrl());
        newDevice();
    }

    // The services are reset before _http because they were handed its raw pointer. The server is
    // stopped before its directory is removed, as the SQLite file lies in it.
    void TearDown() override {
        UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        VelmoraWebServices::resetInstance();
        UUIDManager::resetDevice();
        _http.reset();
        engine::AppInfo::setInstance(nullptr);
        // After a skipped SetUp these preferences were never installed, and an instance set by
        // someone else is left alone.
        if (engine::Preferences::instance() == &_prefs) engine::Preferences::setInstance(nullptr);
        _server.stop();
        std::error_code ignored;
        // _dir is still empty when SetUp skipped, so there is nothing to remove.
        if (!_dir.empty()) fs::remove_all(_dir, ignored);
    }

    // Can be called again after _server.stop(). The same _database is passed each time, so a
    // restarted server finds the profiles that were saved before.
    void startServer(const std::string& listen) {
        std::string problem;
        ASSERT_TRUE(_server.start(
            {"--listen", listen, "--db", _database, "--admin-token-file", (_dir / "admin-token").string(),
             "--rate-device", "1000:2000", "--rate-ip", "1000:2000"},
            _dir / "server.log", problem))
            << problem;
    }
    std::string baseUrl() const { return "http://" + _server.address(); }

    // A new install: empty preferences, so a new identity and secret, and a profile not yet restored.
    void newDevice() {
        _prefs.deleteAll();
        UserInfo::resetInstance();
        UUIDManager::resetDevice();
        UUIDManager manager;
        ASSERT_TRUE(manager.init());
    }
    // The same install started again: the profile is read anew from the preferences.
    void newRun() { UserInfo::resetInstance(); }

    UserInfo& user() { return *UserInfo::instance(); }

    // Steps the world on the test's own thread between checks. The condition is tested before the
    // deadline, so one that already holds returns true without a frame being run.
    bool waitFor(const std::function<bool()>& done, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            _world.advanceFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Every request sent, and whatever their replies sent in turn, has been answered.
    void settle() {
        ASSERT_TRUE(waitFor([&] { return _http->pendingCount() == 0; }));
    }

    // Waits for the first completion, then lets all traffic finish before counting, so a callback
    // that fires a second time on a late reply fails the test.
    void restore() {
        int completions = 0;
        user().restore([&] { ++completions; });
        ASSERT_TRUE(waitFor([&] { return completions > 0; }));
        settle();
        EXPECT_EQ(completions, 1);
    }
    void login() {
        restore();
        user().finalizeLogin();
        settle();
    }

    // Passes the few given fields through a separate UserInfo, so the result is a whole profile
    // document with defaults for the rest and the live profile is not touched.
    static Json document(const Json& fields) {
        UserInfo profile;
        profile.readJson(fields);
        return profile.toJson();
    }
    // Writes the server's copy as this device, the way another install of the same player would.
    void storeServerCopy(const Json& fields) {
        bool done = false;
        bool stored = false;
        // Both callbacks set done, so a refusal ends the wait at once and is then reported through
        // stored, without running into the timeout.
        VelmoraWebServices::instance()->savePlayer(
            engine::dumpJson(document(fields)), [&] { stored = done = true; },
            [&](const std::string&, const std::string&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(stored);
    }
    // Writes the preferences only. The tests reset the live profile with newDevice or newRun
    // beforehand, so that the next restore starts from this copy.
    void putDeviceCopy(const Json& fields) {
        _prefs.setString(UserInfo::kUserInfoKey, engine::dumpJson(document(fields)));
    }
    // A missing or unreadable copy comes back as a null Json, so comparisons with it fail and
    // nothing throws here.
    Json deviceCopy() { return engine::parseJson(_prefs.getString(UserInfo::kUserInfoKey)).value_or(Json()); }

    engine::HttpResponse admin(const std::string& method, const std::string& path,
                               const std::string& body = {}) {
        engine::HttpRequest request;
        request.method = method;
        request.url = baseUrl() + path;
        request.body = body;
        request.headers = {{"Authorization", "Bearer " + _token}, {"Content-Type", "application/json"}};
        std::optional<engine::HttpResponse> response;
        _http->send(request, [&](const engine::HttpResponse& r) { response = r; });
        // EXPECT is used because ASSERT needs a function returning void. After a timeout the
        // caller gets a default response, which its own status check then judges.
        EXPECT_TRUE(waitFor([&] { return response.has_value(); }));
        return response.value_or(engine::HttpResponse{});
    }
    // The server's record of this device: {revision, forcePush, player, ...}.
    Json serverRecord() {
        const engine::HttpResponse response = admin("GET", "/admin/profiles/" + UUIDManager::device());
        EXPECT_EQ(response.statusCode, 200) << response.body;
        return engine::parseJson(response.body).value_or(Json());
    }

    // Declared before _http so that it is destroyed later, since the client is built on this
    // world's dispatcher.
    engine::World _world;
    engine::MemoryPreferences _prefs;
    VersionedAppInfo _app;
    std::unique_ptr<engine::HttpClient> _http;
    KenoServer _server;
    fs::path _dir;
    std::string _database;
    std::string _token;
};

TEST_P(ProfileE2ETest, ASavedProfileComesBackIntoAFreshProfile) {
    login();
    user().setLevel(7);
    user().setCoins(4321);
    user().incrementAchievement(LocationContext{}, "rater_close", 1);
    user().save(true);
    settle();
    const Json saved = user().toJson();
    const Json record = serverRecord();
    EXPECT_EQ(record["revision"], user().Plays());
    EXPECT_EQ(record["player"]["coins"], 4321);

    // The device copy is lost; the identity is not.
    newRun();
    // Only the profile's key is deleted. The identity stays in the preferences, so the server
    // still recognises the device and can return its copy.
    _prefs.deleteKey(UserInfo::kUserInfoKey);
    restore();
    // Along with the one field the server sets: the start date of the device's first save.
    Json expected = saved;
    expected["loyaltyStartDate"] = record["player"]["loyaltyStartDate"];
    EXPECT_FALSE(expected["loyaltyStartDate"].get<std::string>().empty());
    // The whole document is compared, so a field that is lost on the way to the server or back
    // fails here even though no line names it.
    EXPECT_EQ(user().toJson(), expected);
    EXPECT_EQ(deviceCopy(), expected);
}

TEST_P(ProfileE2ETest, TheHigherRevisionWinsAndAnEqualOneGoesToTheServer) {
    struct Row {
        const char* what;
        int devicePlays;
        int coins, plays;
    };
    const Row rows[] = {
        {"DeviceAhead", 120, 5000, 120},
        {"ServerAhead", 110, 300, 119},
        {"Equal", 119, 300, 119},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a new identity, so the server holds no copy with a higher revision from
        // the row before.
        newDevice();
        storeServerCopy(Json{{"plays", 119}, {"coins", 300}});
        putDeviceCopy(Json{{"plays", r.devicePlays}, {"coins", 5000}});
        restore();
        // The device copy has 5000 coins in every row and the server copy 300, so the coins tell
        // which one won: 120 beats 119 for the device, 119 beats 110 for the server, and 119
        // against 119 yields 300.
        EXPECT_EQ(user().Coins(), r.coins);
        EXPECT_EQ(user().Plays(), r.plays);

        // Login's forced save brings the server up to the winner.
        user().finalizeLogin();
        settle();
        const Json record = serverRecord();
        EXPECT_EQ(record["player"]["coins"], r.coins);
        // Compared with the live count and not with r.plays, because a save can itself raise
        // Plays.
        EXPECT_EQ(record["revision"], user().Plays());
    }
}

TEST_P(ProfileE2ETest, AnOperatorsCopyReplacesTheDevicesAndIsAcknowledgedOnce) {
    login();
    user().setCoins(5000);
    user().save(true);
    settle();

    // During play: the next save is refused, the operator's copy fetched and taken.
    const engine::HttpResponse pushed = admin(
        "PUT", "/admin/profiles/" + UUIDManager::device(),
        engine::dumpJson(document(Json{{"plays", 1}, {"coins", 9000}, {"email", "fixed@example.com"}})));
    ASSERT_EQ(pushed.statusCode, 200) << pushed.body;
    // This save still carries 5000 coins. settle also waits for the fetch that follows the
    // refusal, so the checks below see the operator's 9000, taken although its revision is only 1.
    user().save(true);
    settle();
    EXPECT_EQ(user().Coins(), 9000);
    EXPECT_EQ(user().Email(), "fixed@example.com");
    // The flag stays set after the copy is taken; it is the next accepted save that acknowledges
    // it and clears it on both sides.
    EXPECT_TRUE(user().ForcePush());

    user().save(true);
    settle();
    EXPECT_FALSE(user().ForcePush());
    Json record = serverRecord();
    EXPECT_EQ(record["forcePush"], false);
    EXPECT_EQ(record["player"]["coins"], 9000);
    EXPECT_EQ(record["revision"], user().Plays());

    // At start-up: the pushed copy wins over a device copy far ahead of it.
    ASSERT_EQ(admin("PUT", "/admin/profiles/" + UUIDManager::device(),
                    engine::dumpJson(document(Json{{"plays", 1}, {"coins", 7777}})))
                  .statusCode,
              200);
    newRun();
    // By revision alone 900 would beat 1 and leave the player with 1 coin, so 7777 can only come
    // from the operator's push.
    putDeviceCopy(Json{{"plays", 900}, {"coins", 1}});
    login();
    EXPECT_EQ(user().Coins(), 7777);
    // One login is enough here: restore takes the copy and the save made by finalizeLogin
    // acknowledges it, so the flag is already clear.
    EXPECT_FALSE(user().ForcePush());
    record = serverRecord();
    EXPECT_EQ(record["forcePush"], false);
    EXPECT_EQ(record["player"]["coins"], 7777);
}

TEST_P(ProfileE2ETest, ThreeRefusedSavesInARowFetchTheServerCopyOnlyTheFirstAndThirdTime) {
    login();
    struct Step {
        std::optional<int> serverPlays;  // another install moves the server copy ahead first
        int bailout, coins, plays;
    };
    // Step one: the server is at 1000, the save is refused and the copy fetched, giving bailout 1.
    // Step two: the server is at 2000, the save is refused without a fetch, so the coins stay
    // 1000, Plays moves to 1001 and bailout returns to 0. Step three: the server has not moved,
    // the refusal fetches again, and coins and plays both become 2000.
    const Step steps[] = {
        {1000, 1, 1000, 1000},
        {2000, 0, 1000, 1001},
        {std::nullopt, 1, 2000, 2000},
    };
    for (const Step& s : steps) {
        // Coins are set to the same number as plays, so the coins show which server copy the
        // device has taken.
        if (s.serverPlays) storeServerCopy(Json{{"plays", *s.serverPlays}, {"coins", *s.serverPlays}});
        user().save(true);
        settle();
        EXPECT_EQ(user().bailout(), s.bailout);
        EXPECT_EQ(user().Coins(), s.coins);
        EXPECT_EQ(user().Plays(), s.plays);
    }
}

TEST_P(ProfileE2ETest, TheDeviceCopyKeepsPlayingWhileTheServerIsDownAndSyncsWhenItIsBack) {
    login();
    const std::string address = _server.address();
    _server.stop();

    for (int i = 0; i < 30; ++i) user().setCoins(user().Coins() + 10);
    settle();
    // Thirty additions of 10 make 300, so the profile started from 100 coins after login.
    EXPECT_EQ(user().Coins(), 400);
    EXPECT_EQ(deviceCopy()["coins"], 400);
    // An unreachable server does not count as a refusal, so bailout stays 0.
    EXPECT_EQ(user().bailout(), 0);

    // A new run with the server still down plays on from the device copy.
    newRun();
    // The restore inside login must still complete exactly once with no server to answer, or its
    // own checks fail.
    login();
    EXPECT_EQ(user().Coins(), 400);
    const int plays = user().Plays();

    // The old address is asked for again because the services keep the base URL they were given in
    // SetUp.
    startServer(address);
    ASSERT_EQ(_server.address(), address);
    user().setCoins(450);
    user().save(true);
    settle();
    // The change of coins and the forced save together move the count by two.
    EXPECT_EQ(user().Plays(), plays + 2);
    const Json record = serverRecord();
    EXPECT_EQ(record["player"]["coins"], 450);
    EXPECT_EQ(record["revision"], user().Plays());
}

// The parameter is both the value SetUp compares with "Postgres" and the suffix of the test's
// name, so one database can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Databases, ProfileE2ETest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
