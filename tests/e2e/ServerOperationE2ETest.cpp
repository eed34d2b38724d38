// keno-server as an operator starts and stops it: a database it cannot write, a connection URL with a
// password in it, a low open-file limit, a stop that a stuck request must not hold up.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kServerBinary = KENO_BIN_DIR "/keno-server";

struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "keno-operation-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One keno-server child with stderr in a file, optionally under an open-file limit.
class Server {
public:
    // `unprivileged`: when the tests run as root, the server runs as nobody, for whom file permissions
    // hold.
    Server(const std::vector<std::string>& arguments, fs::path logFile, std::optional<rlimit> files = {},
           bool unprivileged = false)
        : _log(std::move(logFile)) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> args = {kServerBinary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            int err = ::open(_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(err, STDERR_FILENO);
            ::close(out[0]);
            if (files) ::setrlimit(RLIMIT_NOFILE, &*files);
            if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            ::execv(kServerBinary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        _stdout = out[0];
    }
    ~Server() {
        if (_pid > 0 && !_exited) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_stdout >= 0) ::close(_stdout);
    }

    // The port from "listening on HOST:PORT", 0 when the server exited or said nothing.
    std::uint16_t waitListening() {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{_stdout, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(_stdout, &c, 1) != 1) return 0;
            if (c == '\n') break;
            line += c;
        }
        auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return 0;
        return static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }

    // The exit status, or nullopt when it is still running after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    void signal(int number) { ::kill(_pid, number); }
    std::string log() const { return readFile(_log); }

private:
    fs::path _log;
    pid_t _pid = -1;
    int _stdout = -1;
    bool _exited = false;
};

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The status of the reply to `request`, 0 when the connection ended without one.
int exchange(int fd, const std::string& request) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    while (reply.find("\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return std::stoi(reply.substr(9, 3));
}

int lines(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
const std::string kSave =
    "PUT /games/Velmora%20Keno/users/dev-1/ HTTP/1.1\r\nHost: x\r\nAuthorization: Device " +
    std::string(43, 'Q') + "\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"plays\":1}";

// The whole reply to one request on a connection of its own: status and body, nothing on failure.
std::optional<std::pair<int, std::string>> call(std::uint16_t port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return std::nullopt;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t headEnd = reply.find("\r\n\r\n");
    if (reply.size() < 12 || headEnd == std::string::npos) return std::nullopt;
    return std::make_pair(std::stoi(reply.substr(9, 3)), reply.substr(headEnd + 4));
}

std::string httpRequest(const std::string& method, const std::string& target, const std::string& auth,
                        const std::string& body = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: " + auth +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Saves and purchases from several players while keno-server processes are killed with SIGKILL and
// started again; every write a client heard "success" for must be there afterwards.
class ServerKillE2ETest : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerKillE2ETest, KilledServersNeverLoseAnAcknowledgedWrite) {
    const bool postgres = std::string(GetParam()) == "postgres";
    const char* pg = std::getenv("KENO_TEST_PG");
    if (postgres && (pg == nullptr || *pg == '\0'))
        GTEST_SKIP() << "KENO_TEST_PG names no PostgreSQL database";
    TempDir dir;
    const std::string db = postgres ? std::string(pg) : "sqlite:" + (dir.path / "server.db").string();
    const std::string token = "kill-test-admin-token-0123456789";
    { std::ofstream(dir.path / "token") << token; }
    // Every player and the final check come from one address as fast as the server answers: the
    // address limit would answer the check 429 once saves got quick, and limits are not what is tested.
    const std::vector<std::string> args = {"--listen",
                                           "127.0.0.1:0",
                                           "--db",
                                           db,
                                           "--admin-token-file",
                                           (dir.path / "token").string(),
                                           "--rate-device",
                                           "100000",
                                           "--rate-ip",
                                           "100000",
                                           "--log-level",
                                           "warn"};
    // Two servers share PostgreSQL; SQLite has one.
    const int serverCount = postgres ? 2 : 1;
    std::vector<std::unique_ptr<Server>> servers(serverCount);
    std::vector<std::atomic<std::uint16_t>> ports(serverCount);
    int started = 0;
    auto startServer = [&](int i) {
        servers[i] =
            std::make_unique<Server>(args, dir.path / ("server" + std::to_string(started++) + ".log"));
        ports[i] = servers[i]->waitListening();
        return ports[i] != 0;
    };
    for (int i = 0; i < serverCount; ++i) ASSERT_TRUE(startServer(i)) << servers[i]->log();

    const std::string run =
        std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}() % 100000);
    constexpr int kPlayers = 4;
    std::mutex mutex;
    std::map<std::string, long long> ackedPlays;
    std::map<std::string, std::vector<std::string>> ackedOrders;
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p) {
        players.emplace_back([&, p] {
            const std::string device = "kill-" + run + "-" + std::to_string(p);
            const std::string auth = "Device " + std::string(42, 'K') + static_cast<char>('a' + p);
            for (long long plays = 1; !stop; ++plays) {
                std::uint16_t port = ports[plays % serverCount];
                if (port == 0) continue;
                const std::string doc =
                    "{\"plays\":" + std::to_string(plays) + ",\"coins\":" + std::to_string(plays) + "}";
                auto saved =
                    call(port, httpRequest("PUT", "/games/Velmora%20Keno/users/" + device + "/", auth, doc));
                if (saved && saved->first == 200 &&
                    saved->second.find("\"success\":true") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    ackedPlays[device] = plays;
                }
                const std::string order = "order-" + device + "-" + std::to_string(plays);
                auto bought = call(port, httpRequest("PUT", "/games/Velmora%20Keno/purchases/" + device + "/",
                                                     auth, "{\"order_number\":\"" + order + "\",\"qty\":1}"));
                if (bought && bought->first == 200 &&
                    bought->second.find("\"success\":true") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    ackedOrders[device].push_back(order);
                }
            }
        });
    }
    std::mt19937 random(7);
    // A few kills keep the suite quick; KENO_SERVER_KILLS asks for more (the reliability figure uses 20).
    const char* killsWanted = std::getenv("KENO_SERVER_KILLS");
    const int kills = killsWanted != nullptr && std::atoi(killsWanted) > 0 ? std::atoi(killsWanted) : 5;
    for (int k = 0; k < kills; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 300));
        const int victim = k % serverCount;
        ports[victim] = 0;
        servers[victim]->signal(SIGKILL);
        ASSERT_TRUE(servers[victim]->waitExit(std::chrono::seconds(10)));
        ASSERT_TRUE(startServer(victim)) << servers[victim]->log();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (std::thread& t : players) t.join();

    const std::string admin = "Bearer " + token;
    int checkedOrders = 0;
    for (const auto& [device, plays] : ackedPlays) {
        auto shown = call(ports[0], httpRequest("GET", "/admin/profiles/" + device, admin));
        ASSERT_TRUE(shown && shown->first == 200) << device;
        const std::string marker = "\"revision\":";
        const std::size_t at = shown->second.find(marker);
        ASSERT_NE(at, std::string::npos) << shown->second;
        EXPECT_GE(std::stoll(shown->second.substr(at + marker.size())), plays) << device;
        auto listed =
            call(ports[0], httpRequest("GET", "/admin/purchases?limit=1000&device=" + device, admin));
        ASSERT_TRUE(listed && listed->first == 200) << device;
        for (const std::string& order : ackedOrders[device]) {
            EXPECT_NE(listed->second.find("\"" + order + "\""), std::string::npos) << order;
            ++checkedOrders;
        }
    }
    EXPECT_EQ(ackedPlays.size(), static_cast<std::size_t>(kPlayers));
    EXPECT_GT(checkedOrders, 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerKillE2ETest, ::testing::Values("sqlite", "postgres"));

// Many players saving at once, so that saves share transactions, and SIGKILL in the middle of them:
// a save acknowledged from a shared transaction is as durable as one of its own.
TEST(ServerKillE2ETest, AKillAmongSavesSharingATransactionLosesNoAcknowledgedSave) {
    TempDir dir;
    const std::string token = "kill-test-admin-token-0123456789";
    { std::ofstream(dir.path / "token") << token; }
    const std::vector<std::string> args = {"--listen",
                                           "127.0.0.1:0",
                                           "--db",
                                           "sqlite:" + (dir.path / "server.db").string(),
                                           "--admin-token-file",
                                           (dir.path / "token").string(),
                                           "--workers",
                                           "16",
                                           "--rate-device",
                                           "100000",
                                           "--rate-ip",
                                           "100000",
                                           "--log-level",
                                           "warn"};
    std::unique_ptr<Server> server;
    std::atomic<std::uint16_t> port{0};
    int started = 0;
    auto startServer = [&] {
        server = std::make_unique<Server>(args, dir.path / ("server" + std::to_string(started++) + ".log"));
        port = server->waitListening();
        return port != 0;
    };
    ASSERT_TRUE(startServer()) << server->log();

    constexpr int kPlayers = 24;
    std::mutex mutex;
    std::map<std::string, long long> acked;
    std::atomic<int> ackedSaves{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p) {
        players.emplace_back([&, p] {
            const std::string device = "batch-" + std::to_string(p);
            const std::string auth = "Device " + std::string(41, 'B') + static_cast<char>('a' + p / 10) +
                                     static_cast<char>('a' + p % 10);
            for (long long plays = 1; !stop; ++plays) {
                std::uint16_t current = port;
                if (current == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                const std::string doc =
                    "{\"plays\":" + std::to_string(plays) + ",\"coins\":" + std::to_string(p) + "}";
                auto saved = call(
                    current, httpRequest("PUT", "/games/Velmora%20Keno/users/" + device + "/", auth, doc));
                if (saved && saved->first == 200 &&
                    saved->second.find("\"success\":true") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    acked[device] = plays;
                    ++ackedSaves;
                }
            }
        });
    }
    std::mt19937 random(13);
    for (int k = 0; k < 3; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 300));
        port = 0;
        server->signal(SIGKILL);
        ASSERT_TRUE(server->waitExit(std::chrono::seconds(10)));
        ASSERT_TRUE(startServer()) << server->log();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (std::thread& t : players) t.join();

    ASSERT_EQ(acked.size(), static_cast<std::size_t>(kPlayers));
    EXPECT_GT(ackedSaves.load(), kPlayers * 4);
    const std::string admin = "Bearer " + token;
    for (const auto& [device, plays] : acked) {
        auto shown = call(port, httpRequest("GET", "/admin/profiles/" + device, admin));
        ASSERT_TRUE(shown && shown->first == 200) << device;
        const std::string marker = "\"revision\":";
        const std::size_t at = shown->second.find(marker);
        ASSERT_NE(at, std::string::npos) << shown->second;
        EXPECT_GE(std::stoll(shown->second.substr(at + marker.size())), plays) << device;
    }
}

TEST(ServerOperationE2ETest, ADatabaseThatCannotBeWrittenStopsTheStartWithOneLine) {
    TempDir dir;
    const fs::path db = dir.path / "server.db";
    {
        Server first({"--listen", "127.0.0.1:0", "--db", "sqlite:" + db.string()}, dir.path / "first.log");
        ASSERT_NE(first.waitListening(), 0) << first.log();
        first.signal(SIGTERM);
        ASSERT_EQ(first.waitExit(std::chrono::seconds(10)), 0);
    }
    fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(db.string() + suffix);
    Server readOnly({"--listen", "127.0.0.1:0", "--db", "sqlite:" + db.string()}, dir.path / "ro.log", {},
                    true);
    EXPECT_EQ(readOnly.waitListening(), 0);
    auto status = readOnly.waitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    const std::string log = readOnly.log();
    EXPECT_EQ(lines(log, "error"), 1) << log;
    EXPECT_NE(log.find("read-only"), std::string::npos) << log;
}

TEST(ServerOperationE2ETest, AMalformedPostgresUrlNeverShowsItsPassword) {
    TempDir dir;
    for (const std::string url : {"postgresql://u:SECRET@[bad/db", "postgresql://u:SECRET@127.0.0.1:1/db",
                                  "postgresql://h/db?password=SECRET&connect_timeout=x"}) {
        SCOPED_TRACE(url);
        Server server({"--listen", "127.0.0.1:0", "--db", url}, dir.path / "pg.log");
        EXPECT_EQ(server.waitListening(), 0);
        auto status = server.waitExit(std::chrono::seconds(20));
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_EQ(server.log().find("SECRET"), std::string::npos) << server.log();
    }
}

TEST(ServerOperationE2ETest, TheOpenFileLimitBoundsConnectionsWithoutStallingTheServer) {
    TempDir dir;
    {
        // A soft limit below the hard one is raised: no warning.
        Server roomy({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (dir.path / "a.db").string()},
                     dir.path / "roomy.log", rlimit{256, 20'000});
        ASSERT_NE(roomy.waitListening(), 0) << roomy.log();
        EXPECT_EQ(roomy.log().find("open-file limit"), std::string::npos) << roomy.log();
    }
    Server tight({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (dir.path / "b.db").string()},
                 dir.path / "tight.log", rlimit{256, 256});
    std::uint16_t port = tight.waitListening();
    ASSERT_NE(port, 0) << tight.log();
    EXPECT_EQ(lines(tight.log(), "open-file limit"), 1) << tight.log();

    // Far more clients than descriptors: the surplus is turned away at once instead of left hanging.
    std::vector<int> held;
    for (int i = 0; i < 400; ++i) {
        int fd = connectTo(port);
        if (fd >= 0) held.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int fd : held) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, kHealth), 200);
    ::close(fd);
    EXPECT_LE(lines(tight.log(), "accept failed"), 1) << tight.log();
}

TEST(ServerOperationE2ETest, ASecondSignalEndsAStopThatAStuckSaveHoldsUp) {
    TempDir dir;
    const fs::path db = dir.path / "server.db";
    Server server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + db.string()}, dir.path / "stop.log");
    std::uint16_t port = server.waitListening();
    ASSERT_NE(port, 0) << server.log();

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    int stuck = connectTo(port);
    ::send(stuck, kSave.data(), kSave.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The probe answers while the save waits on the lock.
    int probe = connectTo(port);
    EXPECT_EQ(exchange(probe, kHealth), 200);
    ::close(probe);

    server.signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(server.waitExit(std::chrono::milliseconds(0))) << "the stop did not wait for the save";
    server.signal(SIGTERM);
    auto status = server.waitExit(std::chrono::milliseconds(1500));
    ASSERT_TRUE(status) << server.log();
    EXPECT_NE(server.log().find("again"), std::string::npos) << server.log();
    ::close(stuck);
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
}

}  // namespace
