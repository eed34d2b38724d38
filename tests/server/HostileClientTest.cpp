// keno-server on a real socket against clients that do not play by the rules: broken and endless
// framings, trickling and flooding clients, guessed secrets, text the database cannot hold, a database
// someone else keeps locked or that refuses writes.

#include "server/RawHttpClient.h"
#include "server/StorageTestDatabase.h"

#include "server/AddressRange.h"
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Redact.h"
#include "server/Service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using raw_http::Client;
using raw_http::RawResponse;
using server::Json;
using storage_test::TestDatabase;

// Runs the service behind a real HttpServer on a free local port and sends it raw bytes, since a
// proper HTTP client would refuse to produce many of these requests. SetUp() opens the storage and
// captures the log; a test then calls startServer() with the limits it needs, and only after that
// can port() and send() be used. Tests check the answer on the wire and, where it matters, the
// storage, log or metrics behind it. The address and redaction rules are checked by direct calls.
const std::string kSecret(43, 'Q');
// Statics in one file are initialised from top to bottom, so kSecret has to stay above this line.
// The header brings its own line end because request() joins headers as they are.
const std::string kAuth = "Authorization: Device " + kSecret + "\r\n";
const std::string kProfilePath = "/games/Velmora%20Keno/users/";

std::string request(const std::string& method, const std::string& target, const std::string& body = {},
                    const std::string& extraHeaders = {}) {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    // A PUT or POST announces its length even when the body is empty, as "Content-Length: 0".
    if (!body.empty() || method == "PUT" || method == "POST") {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

// True when the server ends the connection (orderly or reset) before the client's receive timeout.
bool serverCloses(Client& client) {
    char c;
    for (;;) {
        // Bytes still unread from an earlier answer are skipped one by one until the end of the
        // stream shows.
        ssize_t n = ::recv(client.fd(), &c, 1, 0);
        if (n == 0) return true;
        // A receive timeout is an error too, but it means the connection is still open, so only a
        // reset counts as closed.
        if (n < 0) return errno == ECONNRESET;
    }
}

class HostileClientTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why = TestDatabase::unavailable(GetParam());
        // A skip leaves SetUp() here with the members still empty; TearDown() runs all the same
        // and has to cope with that.
        if (!why.empty()) GTEST_SKIP() << why;
        // The sink captures this fixture, so the previous one is kept and put back before the
        // fixture goes away.
        _previousSink = server::Log::setSink([this](server::LogLevel, std::string_view line) {
            std::lock_guard lock(_logMutex);
            // Makes a string of its own, since the view need not outlive the call.
            _log.emplace_back(line);
        });
        _database = std::make_unique<TestDatabase>(GetParam());
        _storage = _database->open(8);
        ASSERT_TRUE(_storage);
    }

    void startServer(server::HttpServerOptions http = {}, server::ServiceOptions service = {}) {
        // A rate of 20 is taken as not chosen by the test and raised, so that rate limiting does
        // not disturb tests about other things. A test's own rate, such as 0.01, passes through
        // unchanged.
        if (service.deviceRate.perSecond == 20) service.deviceRate = {1000, 1000};
        if (service.addressRate.perSecond == 100) service.addressRate = {1000, 1000};
        _service = std::make_unique<server::Service>(*_storage, service);
        // Port 0 lets the system pick a free port, which port() then asks the server for.
        http.port = 0;
        _server = std::make_unique<server::HttpServer>(*_service, http);
        _server->start();
    }

    void TearDown() override {
        // The server stops first, because its threads may log into this fixture until then.
        if (_server) _server->stop();
        // After a skip both are empty and the sink was never replaced. Testing _database as well
        // covers a previous sink that was itself empty.
        if (_previousSink || _database) server::Log::setSink(_previousSink);
    }

    std::uint16_t port() const { return _server->port(); }

    RawResponse send(const std::string& bytes) {
        Client client(port());
        client.send(bytes);
        return client.read();
    }

    std::vector<std::string> logLines() {
        // Server threads may still be adding lines, so callers get a copy made under the lock.
        std::lock_guard lock(_logMutex);
        return _log;
    }

    // Declared in this order so that the server is destroyed first, then the service, the storage
    // and the database, each before what it was built on.
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
    std::unique_ptr<server::HttpServer> _server;
    server::Log::Sink _previousSink;
    std::mutex _logMutex;
    std::vector<std::string> _log;
};

// The empty subclass gives its tests a suite name of their own, which lets them be instantiated
// for SQLite alone.
class SqliteHostileClientTest : public HostileClientTest {};

TEST_P(SqliteHostileClientTest, BrokenAndEndlessFramingsAreRefusedAndClosed) {
    startServer();
    // A head only; the cases add the chunked body that goes wrong.
    const std::string chunkedPut = "PUT " + kProfilePath + "dev-1/ HTTP/1.1\r\nHost: x\r\n" + kAuth +
                                   "Transfer-Encoding: chunked\r\n\r\n";
    std::string manyExtensions;
    // Each round has one byte of body behind a ten-byte chunk line, so 2000 rounds carry 2000
    // bytes of body and 20000 of framing. A limit on the body alone would let this through.
    for (int i = 0; i < 2000; ++i) manyExtensions += "1;e=aaaa\r\nx\r\n";
    std::string manyFields = "GET /healthz HTTP/1.1\r\n";
    for (int i = 0; i < 30000; ++i) manyFields += "a:\r\n";
    std::string someFields = "GET /healthz HTTP/1.1\r\n";
    // These 150 fields take less than 1.5 KB together, so only their number can be what is
    // refused.
    for (int i = 0; i < 150; ++i) someFields += "X-" + std::to_string(i) + ": 1\r\n";

    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // The status tells the kind of trouble: 400 for framing that is malformed or contradicts
    // itself, 413 for framing that outgrows its limit, 431 for too many header fields.
    const std::vector<Case> cases = {
        {"endless chunk extension", chunkedPut + "1;" + std::string(200 * 1024, 'e'), 413},
        {"endless trailer", chunkedPut + "0\r\nX-Trailer: " + std::string(200 * 1024, 't'), 413},
        {"chunk lines past the head limit", chunkedPut + manyExtensions + "0\r\n\r\n", 413},
        {"a lone CR before the request", "\rGET /healthz HTTP/1.1\r\n\r\n", 400},
        {"CRLF blank lines past the head limit",
         [] {
             std::string s;
             // 10000 bytes of well-formed blank lines: a few before a request may be skipped, but
             // the skipping has to be counted as well.
             for (int i = 0; i < 5000; ++i) s += "\r\n";
             return s + "GET /healthz HTTP/1.1\r\n\r\n";
         }(),
         413},
        {"bare LF line ends", "GET /healthz HTTP/1.1\nHost: x\n\n", 400},
        {"bare LF in a field", "GET /healthz HTTP/1.1\r\nHost: x\nX: y\r\n\r\n", 400},
        {"chunked not last",
         "PUT " + kProfilePath + "dev-1/ HTTP/1.1\r\nHost: x\r\n" + kAuth +
             "Transfer-Encoding: chunked, gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         400},
        {"chunked and a length",
         "PUT " + kProfilePath + "dev-1/ HTTP/1.1\r\nHost: x\r\n" + kAuth +
             "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
         400},
        {"thirty thousand tiny fields", manyFields + "\r\n", 431},
        {"more fields than allowed", someFields + "\r\n", 431},
        {"NUL in the head", std::string("GET /healthz HTTP/1.1\r\nX: a\0b\r\n\r\n", 34), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(port());
        client.send(c.bytes);
        RawResponse r = client.read();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.headers["connection"], "close");
        // Status 0 stands for no answer at all, and its empty body would make the parser throw and
        // hide the failed checks above.
        if (r.status != 0) {
            EXPECT_EQ(Json::parse(r.body)["success"], false);
        }
        // After broken framing nobody can tell where the next request would begin, so the
        // connection cannot be used again.
        EXPECT_TRUE(serverCloses(client));
    }
    EXPECT_FALSE(_storage->getProfile("dev-1"));

    // The server still serves everyone else.
    EXPECT_EQ(send(request("GET", "/healthz")).status, 200);
}

TEST_P(SqliteHostileClientTest, ShortBodiesAndLargeLengthsAreAnsweredNotDropped) {
    startServer();
    {
        // The client gives up half-way through its body: told so at once, not after the deadline.
        Client client(port());
        // Announces 100 bytes and sends 9.
        client.send("PUT " + kProfilePath + "dev-1/ HTTP/1.1\r\nHost: x\r\n" + kAuth +
                    "Content-Length: 100\r\n\r\n{\"plays\":");
        // Closes only the sending side; the answer can still be read.
        client.finishSending();
        RawResponse r = client.read();
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(Json::parse(r.body)["error"], "incomplete request");
    }
    {
        // Over any route's limit, with the body on its way: the refusal is readable, not a reset.
        Client client(port());
        client.send("PUT " + kProfilePath + "dev-1/ HTTP/1.1\r\nHost: x\r\n" + kAuth +
                    "Content-Length: 2097152\r\n\r\n");
        // Sent from a second thread so that the test can read meanwhile: if the server stopped
        // taking bytes, a blocking send here would keep the test from ever reaching read(). Only
        // half of the announced 2 MiB is sent.
        std::thread sender([&client] { client.send(std::string(1024 * 1024, 'x')); });
        RawResponse r = client.read();
        sender.join();
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(Json::parse(r.body)["error"], "body too large");
    }
    EXPECT_FALSE(_storage->getProfile("dev-1"));
}

TEST_P(SqliteHostileClientTest, ARequestHasOneDeadlineFromItsFirstByte) {
    server::HttpServerOptions http;
    http.ioTimeout = std::chrono::milliseconds(600);
    // Longer than the whole trickle, 23 bytes at 150 ms or about 3.5 s, so it cannot be the idle
    // timeout that cuts the line short. The 600 ms deadline should end it after a handful of
    // bytes.
    http.idleTimeout = std::chrono::milliseconds(5000);
    startServer(http);
    Client client(port());
    // One byte every 150 ms: each byte alone would keep a per-read timeout alive for ever.
    const std::string line = "GET /healthz HTTP/1.1\r\n";
    std::size_t sent = 0;
    for (; sent < line.size(); ++sent) {
        // Once the server has closed, a send fails; MSG_NOSIGNAL turns that into an error return
        // instead of a signal that would kill the test.
        if (::send(client.fd(), &line[sent], 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_LT(sent, line.size()) << "the trickle was allowed to finish its request line";
    EXPECT_TRUE(serverCloses(client));
}

TEST_P(SqliteHostileClientTest, HeadAnswersLikeGetWithoutTheBody) {
    startServer();
    Client client(port());
    client.send(request("GET", "/healthz"));
    RawResponse get = client.read();
    // Pipelined: a body after the HEAD's headers would be read as the next status line.
    client.send(request("HEAD", "/healthz") +
                request("HEAD", "/games/Velmora%20Keno/versions/142/?platform=a") +
                request("GET", "/healthz"));
    // Reads the head only; the Content-Length names the size a GET would have had, and waiting for
    // that many bytes would swallow the next answer.
    RawResponse head = client.read(false);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers["content-length"], get.headers["content-length"]);
    EXPECT_EQ(head.headers["content-type"], "application/json");
    EXPECT_EQ(client.read(false).status, 200);
    // This answer parses only if neither HEAD before it was followed by stray body bytes.
    RawResponse after = client.read();
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, get.body);

    // HEAD where only PUT is routed: 405, still without a body.
    Client other(port());
    other.send(request("HEAD", "/games/Velmora%20Keno/purchases/dev-1/") + request("GET", "/healthz"));
    EXPECT_EQ(other.read(false).status, 405);
    EXPECT_EQ(other.read().status, 200);
}

TEST_P(SqliteHostileClientTest, ConnectionLimitsKeepAReserveForProbesAndWarnOnce) {
    server::HttpServerOptions http;
    http.maxConnections = 6;
    // All clients here share one address, so this share of three is reached first. Three held
    // connections and two in reserve make five, which stays below the total of six.
    http.maxConnectionsPerAddress = 3;
    http.reservedConnections = 2;
    startServer(http);

    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Client>(port()));
        held.back()->send(request("GET", "/healthz"));
        // Waiting for the answer makes sure this connection is counted before the next one opens.
        ASSERT_EQ(held.back()->read().status, 200);
    }
    // Past this address's share: probes still answer, game requests are told to come back.
    Client probe(port());
    probe.send(request("GET", "/metrics"));
    EXPECT_EQ(probe.read().status, 200);
    Client game(port());
    game.send(request("GET", "/games/Velmora%20Keno/versions/142/?platform=android"));
    RawResponse busy = game.read();
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.headers["retry-after"], "1");
    // Both reserve slots were taken by those two until they close; a third is closed at once.
    Client reserveA(port());
    Client reserveB(port());
    // Has to connect after the two above, which take the reserve slots without having sent
    // anything yet.
    Client refused(port());
    EXPECT_TRUE(serverCloses(refused));
    reserveA.send(request("GET", "/healthz"));
    EXPECT_EQ(reserveA.read().status, 200);

    // A held connection freed makes room again.
    held.pop_back();
    // The server needs a moment to notice the close before the place is free.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Client again(port());
    again.send(request("GET", "/games/Velmora%20Keno/versions/142/?platform=android"));
    EXPECT_EQ(again.read().status, 200);

    int warnings = 0;
    for (const std::string& line : logLines()) warnings += line.find("its share") != std::string::npos;
    // Five connections went past the share, yet the log may say so only once, or a flood of
    // clients would flood the log too.
    EXPECT_EQ(warnings, 1);
}

TEST_P(SqliteHostileClientTest, DeviceIdsAreTheGamesFormAndLogLinesAreEscaped) {
    startServer();
    struct Case {
        const char* device;
        int status;
    };
    // A 404 means the id was accepted and merely has no profile; a 400 means its form was refused.
    // The ids are percent-encoded, so the rule must apply to the decoded bytes.
    const std::vector<Case> cases = {
        {"dev-1", 404},       {"0f3c9a2e-7b41-4d0e-9a55-1c2b3d4e5f60", 404},
        {"Ab_9.~x", 404},     {"a%C2%85b", 400},  // NEL
        {"a%E2%80%A8b", 400},                     // LINE SEPARATOR
        {"a%E2%80%A9b", 400},                     // PARAGRAPH SEPARATOR
        {"a%C2%9Bb", 400},                        // C1 control
        {"a%FFb", 400},                           // not UTF-8
        {"a%0Ab", 400},                           // line feed
        {"a%20b", 400},       {"a%3Ab", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(send(request("GET", kProfilePath + c.device + "/", {}, kAuth)).status, c.status);
    }
    for (const std::string& line : logLines()) {
        // The char is unsigned so that bytes from 0x80 up compare as large values, not as negative
        // ones.
        for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
    }
    // The literal is split because "\x85c" would be read as one longer hex escape. The backslash
    // is escaped as well, so a client cannot write text that looks like an escaped byte.
    EXPECT_EQ(server::escapeForLog("a\nb\xC2\x85"
                                   "c\\"),
              "a\\x0ab\\xc2\\x85c\\x5c");
}

TEST_P(SqliteHostileClientTest, GuessedSecretsCostTheGuesserNotTheDevice) {
    server::HttpServerOptions http;
    // The test's own address stands for the proxy; X-Forwarded-For names the players.
    http.trustedProxies = {*server::AddressRange::parse("127.0.0.1/32")};
    server::ServiceOptions service;
    // At 0.01 per second a new attempt comes back only every 100 seconds, so practically none
    // returns during the test.
    service.deviceRate = {0.01, 3};
    startServer(http, service);
    const std::string owner = "X-Forwarded-For: 198.51.100.7\r\n" + kAuth;
    ASSERT_EQ(send(request("GET", kProfilePath + "victim/", {}, owner)).status, 404);

    const std::string wrong = "Authorization: Device " + std::string(43, 'W') + "\r\n";
    int refused = 0;
    for (int i = 0; i < 6; ++i) {
        // The attacker hides behind made-up entries left of the proxy's: the proxy's own entry counts.
        int status =
            send(request("GET", kProfilePath + "victim/", {},
                         "X-Forwarded-For: 10.9.9." + std::to_string(i) + ", 203.0.113.5\r\n" + wrong))
                .status;
        refused += status == 429;
        // A guess may be answered as wrong or as one too many, but never as if the secret had
        // matched.
        EXPECT_TRUE(status == 401 || status == 429) << status;
    }
    // Three of the six guesses may pass as 401, the rest must be 429. If the changing 10.9.9.x
    // entries were taken as the client, each guess would have a fresh allowance and none would be
    // refused.
    EXPECT_GE(refused, 3);
    // The owner, from its own address, is not held at 429 by someone else's guesses.
    EXPECT_EQ(send(request("GET", kProfilePath + "victim/", {}, owner)).status, 404);

    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    };
    const std::vector<server::AddressRange> proxies = {*server::AddressRange::parse("10.0.0.0/8"),
                                                       *server::AddressRange::parse("fd00::/8")};
    for (const Case& c : std::vector<Case>{{"192.0.2.1", "198.51.100.7", "192.0.2.1"},
                                           {"10.1.2.3", "198.51.100.7", "198.51.100.7"},
                                           {"10.1.2.3", "1.1.1.1, 198.51.100.7, 10.4.4.4", "198.51.100.7"},
                                           {"10.1.2.3", "junk, 198.51.100.7", "198.51.100.7"},
                                           {"10.1.2.3", "", "10.1.2.3"},
                                           {"::ffff:10.1.2.3", "2001:db8::1", "2001:db8::1"},
                                           {"fd12::1", " 2001:db8::2 ", "2001:db8::2"}}) {
        EXPECT_EQ(server::clientAddressBehindProxies(c.peer, c.forwarded, proxies), c.client)
            << c.peer << " / " << c.forwarded;
    }
    // An IPv4 prefix has at most 32 bits, and a host name is not looked up.
    EXPECT_FALSE(server::AddressRange::parse("10.0.0.0/33"));
    EXPECT_FALSE(server::AddressRange::parse("example.com"));
}

TEST_P(SqliteHostileClientTest, ALockedDatabaseCostsASaveItsBudgetAndNeverHoldsUpReads) {
    server::HttpServerOptions http;
    // With a single thread of each kind, a save that blocked the reader as well would show at
    // once.
    http.workerThreads = 1;
    http.readerThreads = 1;
    server::ServiceOptions service;
    service.storageBudget = std::chrono::milliseconds(800);
    startServer(http, service);
    ASSERT_EQ(send(request("PUT", kProfilePath + "dev-1/", R"({"plays":1})", kAuth)).status, 200);

    auto locker = _database->connect();
    locker->begin();
    // Sets the column to its own value: no data changes, but the open transaction now holds
    // SQLite's one write lock.
    locker->exec("UPDATE profiles SET revision = revision WHERE device = 'dev-1'");

    std::atomic<bool> saveAnswered{false};
    RawResponse save;
    std::thread saver([&] {
        // Written on the saver thread and read here only after join(); the atomic flag is all that
        // is looked at before.
        save = send(request("PUT", kProfilePath + "dev-1/", R"({"plays":2})", kAuth));
        saveAnswered = true;
    });
    // Time for the save to reach the lock, yet far less than its 800 ms budget, so the reads below
    // fall while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The one writer is stuck; reads and the health probe go on.
    EXPECT_EQ(send(request("GET", "/healthz")).status, 200);
    RawResponse read = send(request("GET", kProfilePath + "dev-1/", {}, kAuth));
    EXPECT_EQ(read.status, 200);
    EXPECT_FALSE(saveAnswered) << "the read was answered only after the blocked save";
    saver.join();
    EXPECT_EQ(save.status, 503);
    EXPECT_EQ(save.headers["retry-after"], "2");
    EXPECT_EQ(Json::parse(save.body)["error"], "storage busy");
    // Frees the lock, so the next save shows that the writer recovered from the one that ran out
    // of time.
    locker->rollback();

    EXPECT_EQ(send(request("PUT", kProfilePath + "dev-1/", R"({"plays":3})", kAuth)).status, 200);
    EXPECT_EQ(_storage->getProfile("dev-1")->revision, 3);
}

TEST_P(SqliteHostileClientTest, HealthFailsWhileTheDatabaseRefusesWrites) {
    startServer();
    ASSERT_EQ(send(request("GET", "/healthz")).status, 200);
    // A trigger stands in for a full disk: reads work, every write is refused.
    auto db = _database->connect();
    db->exec(
        "CREATE TRIGGER refuse_profiles BEFORE INSERT ON profiles BEGIN SELECT RAISE(FAIL, 'disk full'); "
        "END");
    // A refused write is a 500, unlike the 503 with Retry-After for a lock that may soon be gone.
    EXPECT_EQ(send(request("PUT", kProfilePath + "dev-1/", R"({"plays":1})", kAuth)).status, 500);
    RawResponse health = send(request("GET", "/healthz"));
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(Json::parse(health.body)["success"], false);

    db->exec("DROP TRIGGER refuse_profiles");
    EXPECT_EQ(send(request("PUT", kProfilePath + "dev-1/", R"({"plays":1})", kAuth)).status, 200);
    EXPECT_EQ(send(request("GET", "/healthz")).status, 200);
}

TEST_P(HostileClientTest, TextTheDatabaseCannotHoldIsRefusedAtTheEdgeAlike) {
    startServer();
    const std::string purchases = "/games/Velmora%20Keno/purchases/dev-1/";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"NUL in an order number",
         request("PUT", purchases, R"({"order_number":"GPA.1\u0000x","qty":1})", kAuth)},
        {"NUL in a support message",
         request("POST", "/games/Velmora%20Keno/messages/",
                 R"({"id":"dev-1","name":"Mira","email":"m@x.org","msg":"hi\u0000there"})", kAuth)},
        {"NUL in an e-mail", request("PUT", "/games/Velmora%20Keno/messages/dev-1",
                                     R"({"email":"m\u0000@x.org","optIn":"1"})", kAuth)},
        {"NUL in a key", request("PUT", purchases, R"({"order_number":"GPA.2","a\u0000":1})", kAuth)},
        {"device id that is not UTF-8", request("GET", kProfilePath + "%C3%28/", {}, kAuth)},
        {"query value that is not UTF-8",
         request("GET", "/games/Velmora%20Keno/versions/1/?platform=%E2%82", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawResponse r = send(c.bytes);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(Json::parse(r.body)["success"], false);
    }
    EXPECT_TRUE(_storage->listPurchases(std::nullopt).empty());
    EXPECT_TRUE(_storage->listSupportMessages().empty());
    // Zero storage errors shows that the requests were turned away before a database had to reject
    // them, which is what makes both backends answer alike.
    EXPECT_EQ(_service->metrics().storageErrors(), 0u);
    // An escaped backslash before "u0000" is text, not a NUL.
    EXPECT_EQ(send(request("PUT", purchases, R"({"order_number":"GPA.3\\u0000"})", kAuth)).status, 200);
}

TEST(ConnectionStringTest, PasswordsAreRedacted) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    // Only the password is hidden, so the message stays useful. It must work on a URI too broken
    // to parse, on a percent-encoded password, on a query parameter, on a quoted value with a
    // space in it and on an upper-case key; text without a password comes back unchanged.
    for (const Case& c : std::vector<Case>{
             {"invalid URI: \"postgresql://u:SECRET@[bad/db\"",
              "invalid URI: \"postgresql://u:***@[bad/db\""},
             {"postgres://keno:p%40ss@db:5432/keno?sslmode=require",
              "postgres://keno:***@db:5432/keno?sslmode=require"},
             {"postgresql://u@host/db", "postgresql://u@host/db"},
             {"postgresql://host/db?user=u&password=SECRET&x=1",
              "postgresql://host/db?user=u&password=***&x=1"},
             {"host=db password = 'SE CRET' user=u", "host=db password = *** user=u"},
             {"PASSWORD=SECRET", "PASSWORD=***"},
         }) {
        EXPECT_EQ(server::redactConnectionStrings(c.text), c.redacted);
    }
}

// A backend that is not available on this machine is skipped in SetUp(), not failed.
INSTANTIATE_TEST_SUITE_P(Backends, HostileClientTest,
                         ::testing::Values(TestDatabase::SQLITE, TestDatabase::POSTGRES));
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteHostileClientTest, ::testing::Values(TestDatabase::SQLITE));

}  // namespace
