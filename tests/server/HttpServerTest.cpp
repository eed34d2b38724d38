// The HTTP front on a real socket: keep-alive, the limits it enforces before the service sees a
// request, and the graceful stop.

#include "server/RawHttpClient.h"
#include "server/StorageTestDatabase.h"

#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Service.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::Json;
using storage_test::TestDatabase;

using raw_http::Client;
using raw_http::RawResponse;

std::string get(const std::string& target, const std::string& extraHeaders = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

std::string put(const std::string& target, const std::string& body, const std::string& extraHeaders = {}) {
    return "PUT " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

const std::string kAuth = "Authorization: Device " + std::string(43, 'Q') + "\r\n";

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previousSink = server::Log::setSink([](server::LogLevel, std::string_view) {});
        _storage = _database.open(4);
        ASSERT_TRUE(_storage);
        server::ServiceOptions options;
        options.deviceRate = {1000, 1000};
        options.addressRate = {1000, 1000};
        _service = std::make_unique<server::Service>(*_storage, options);
        // A request that takes its time, to have one in flight while the server stops.
        _service->router().add("GET", "/test/slow",
                               [this](const server::Request&, const server::RouteParams&) {
                                   _slowStarted = true;
                                   std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                   return server::Response::ok();
                               });
        server::HttpServerOptions http;
        http.port = 0;
        http.drainTimeout = std::chrono::milliseconds(3000);
        _server = std::make_unique<server::HttpServer>(*_service, http);
        _server->start();
    }

    void TearDown() override {
        if (_server) _server->stop();
        server::Log::setSink(_previousSink);
    }

    std::uint16_t port() const { return _server->port(); }

    TestDatabase _database{TestDatabase::SQLITE};
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
    std::unique_ptr<server::HttpServer> _server;
    std::atomic<bool> _slowStarted{false};
    server::Log::Sink _previousSink;
};

TEST_F(HttpServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    ASSERT_NE(port(), 0);
    Client client(port());
    ASSERT_TRUE(client.connected());

    const std::string doc = R"({"forcePush":false,"username":"Mira","plays":3})";
    client.send(put("/games/Velmora%20Keno/users/dev-1/?platform=android", doc, kAuth));
    RawResponse saved = client.read();
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(Json::parse(saved.body), Json::parse(R"({"success":true})"));
    EXPECT_EQ(saved.headers["content-type"], "application/json");

    // Same connection; this one with the space unencoded, as some clients send it.
    client.send(get("/games/Velmora Keno/users/dev-1/", kAuth));
    RawResponse restored = client.read();
    EXPECT_EQ(restored.status, 200);
    EXPECT_EQ(Json::parse(restored.body)["player"]["username"], "Mira");

    // Two pipelined requests, answered in order.
    client.send(get("/healthz") + get("/games/Velmora%20Keno/versions/142/?platform=android"));
    EXPECT_EQ(Json::parse(client.read().body)["storage"], "ok");
    EXPECT_EQ(Json::parse(client.read().body)["versionAction"], 0);
}

// Clients that all connect before any is served: each is taken from the listener, whichever socket
// thread it lands on, and its save and restore are answered; a stop then closes them all at once.
TEST_F(HttpServerTest, ClientsConnectingTogetherAreAllServedAndAllClosedByStop) {
    // Within the per-address share even where the descriptor limit is 1,024.
    constexpr int CLIENTS = 100;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        clients.push_back(std::make_unique<Client>(port()));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    auto path = [](int i) { return "/games/Velmora%20Keno/users/dev-" + std::to_string(i) + "/"; };
    for (int i = 0; i < CLIENTS; ++i) {
        std::string document = R"({"username":"p)" + std::to_string(i) + R"(","plays":1})";
        clients[i]->send(put(path(i) + "?platform=android", document, kAuth));
    }
    for (int i = 0; i < CLIENTS; ++i) ASSERT_EQ(clients[i]->read().status, 200) << i;
    // Restores asked together are read together; each gets its own device's copy.
    for (int i = 0; i < CLIENTS; ++i) clients[i]->send(get(path(i), kAuth));
    for (int i = 0; i < CLIENTS; ++i) {
        RawResponse restored = clients[i]->read();
        ASSERT_EQ(restored.status, 200) << i;
        EXPECT_EQ(Json::parse(restored.body)["player"]["username"], "p" + std::to_string(i));
    }

    auto started = std::chrono::steady_clock::now();
    _server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    for (int i = 0; i < CLIENTS; ++i) EXPECT_EQ(clients[i]->read().status, 0) << "still open: " << i;
}

TEST_F(HttpServerTest, OversizedHeadsAndBodiesAreRefusedBeforeTheService) {
    {
        Client client(port());
        client.send("GET /healthz HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(9000, 'p') + "\r\n\r\n");
        RawResponse r = client.read();
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(Json::parse(r.body), Json::parse(R"({"success":false,"error":"head too large"})"));
    }
    {
        Client client(port());
        client.send("GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(client.read().status, 413);
    }
    {
        // Refused on its Content-Length alone: the body is never sent.
        Client client(port());
        client.send("PUT /games/Velmora%20Keno/users/dev-1/?platform=android HTTP/1.1\r\nHost: x\r\n" +
                    kAuth + "Content-Length: 70000\r\nExpect: 100-continue\r\n\r\n");
        RawResponse r = client.read();
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(Json::parse(r.body)["error"], "body too large");
    }
    {
        // A chunked body that grows past the route's limit while it is read.
        Client client(port());
        std::string chunk(16 * 1024, 'x');
        std::string request =
            "PUT /games/Velmora%20Keno/purchases/dev-1/?platform=android HTTP/1.1\r\nHost: x\r\n" + kAuth +
            "Transfer-Encoding: chunked\r\n\r\n";
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        request += size + chunk + "\r\n0\r\n\r\n";
        client.send(request);
        EXPECT_EQ(client.read().status, 413);
    }
    {
        Client client(port());
        client.send("NOT HTTP AT ALL\r\n\r\n");
        RawResponse r = client.read();
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(Json::parse(r.body)["success"], false);
    }
    EXPECT_FALSE(_storage->getProfile("dev-1"));
}

TEST_F(HttpServerTest, StopFinishesTheRequestInFlightAndClosesIdleConnections) {
    Client idle(port());
    idle.send(get("/healthz"));
    ASSERT_EQ(idle.read().status, 200);

    Client busy(port());
    busy.send(get("/test/slow"));
    while (!_slowStarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::thread stopper([this] { _server->stop(); });
    RawResponse r = busy.read();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Json::parse(r.body), Json::parse(R"({"success":true})"));
    EXPECT_EQ(r.headers["connection"], "close");
    stopper.join();

    EXPECT_TRUE(idle.closedByServer());
    EXPECT_TRUE(busy.closedByServer());
    Client late(port());
    EXPECT_FALSE(late.connected());
}

}  // namespace

namespace {

// A save still waiting for its commit when the server has stopped and gone: its reply has nowhere to
// go and must be dropped without touching what the server has freed.
TEST(HttpServerStopTest, ASaveStillQueuedWhenTheServerIsGoneIsDroppedSafely) {
    auto previousSink = server::Log::setSink([](server::LogLevel, std::string_view) {});
    TestDatabase database{TestDatabase::SQLITE};
    auto storage = database.open(4);
    ASSERT_TRUE(storage);
    server::ServiceOptions options;
    // Longer than the stop takes, so the save is still waiting when the server is gone.
    options.storageBudget = std::chrono::milliseconds(3000);
    auto service = std::make_unique<server::Service>(*storage, options);
    server::HttpServerOptions http;
    http.port = 0;
    http.drainTimeout = std::chrono::milliseconds(50);
    auto front = std::make_unique<server::HttpServer>(*service, http);
    front->start();

    const std::string target = "/games/Velmora%20Keno/users/dev-1/?platform=android";
    Client client(front->port());
    client.send(put(target, R"({"forcePush":false,"plays":1})", kAuth));
    ASSERT_EQ(client.read().status, 200);
    // Another connection holds the write lock, so the next save waits in the queue.
    auto locker = database.connect();
    locker->exec("BEGIN IMMEDIATE");
    client.send(put(target, R"({"forcePush":false,"plays":2})", kAuth));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    front->stop();
    front.reset();
    locker->rollback();
    // The queued save is still written; only its reply is dropped.
    for (int i = 0; i < 200 && storage->getProfile("dev-1")->revision != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(storage->getProfile("dev-1")->revision, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server::Log::setSink(previousSink);
}

}  // namespace
