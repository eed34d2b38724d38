// The push relay through Service::handle on a real database, and through the HTTP front for the
// long-poll: tokens, delivery order, acknowledgements, the operator's sends and every refusal.

#include "server/StorageTestDatabase.h"

#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Service.h"
#include "server/push/PushRoutes.h"
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using server::Json;
using server::Request;
using server::Response;
using storage_test::TestDatabase;

// Set as the service's adminToken and sent back by admin() as the Bearer credential, so the two
// sides agree.
constexpr const char* kAdmin = "push-relay-test-admin-token-7a2c";
const std::string kDevice = "dev-push-1";
// Default credential of call(). Tests that need a stranger or a second device build another one of
// the same length, so that only the characters differ.
const std::string kSecret = "Device " + std::string(43, 'p');

// Runs each test once per storage backend, named by the parameter, against a fresh database.
// Requests go straight to Service::handle without a socket.
class PushRelayTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why = TestDatabase::unavailable(GetParam());
        // GTEST_SKIP returns from SetUp here, before the log sink is replaced, but TearDown still
        // runs. That is why TearDown checks _previousSink before restoring it.
        if (!why.empty()) GTEST_SKIP() << why;
        _previousSink = server::Log::setSink([](server::LogLevel, std::string_view) {});
        _database = std::make_unique<TestDatabase>(GetParam());
        _storage = _database->open(8);
        ASSERT_TRUE(_storage);
        server::ServiceOptions options;
        options.adminToken = kAdmin;
        // Set high because the tests send in quick succession, over a hundred requests in the
        // full-queue test, and a rate refusal would hide the status being checked.
        options.deviceRate = {1000, 1000};
        options.addressRate = {1000, 1000};
        _service = std::make_unique<server::Service>(*_storage, options);
    }
    void TearDown() override {
        if (_previousSink) server::Log::setSink(_previousSink);
    }

    // An empty authorization leaves the header out altogether, which is how the missing-credential
    // case is made. settleDeferred yields the final Response even for a long poll, so call()
    // blocks until that poll ends.
    Response call(const std::string& method, const std::string& target, const std::string& body = {},
                  const std::string& authorization = kSecret) {
        server::StringMap headers{{"content-type", "application/json"}};
        if (!authorization.empty()) headers["authorization"] = authorization;
        return server::settleDeferred(_service->handle(Request::make(method, target, headers, body)));
    }
    // A GET goes out with an empty body; other methods send the JSON, {} when none is given.
    Response admin(const std::string& method, const std::string& target, const Json& body = Json::object()) {
        return call(method, target, method == "GET" ? "" : body.dump(), std::string("Bearer ") + kAdmin);
    }
    Response send(const Json& body) { return admin("POST", "/admin/push", body); }
    // Returns the messages numbered above after; with wait 0 it comes back at once. The status
    // check is an EXPECT because ASSERT works only in functions returning void, so a refused
    // request records a failure and the caller goes on with an empty array.
    Json messages(long long after = 0, int wait = 0, const std::string& device = kDevice) {
        Response r = call("GET", "/push/v1/" + device + "/messages?after=" + std::to_string(after) +
                                     "&wait=" + std::to_string(wait));
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body.value("messages", Json::array());
    }

    // Declared in order of dependence. Members are destroyed in reverse, so the service goes
    // before the storage it was built on, and the storage before its database.
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
    server::Log::Sink _previousSink;
};

TEST_P(PushRelayTest, TheTokenIsStableAndMessagesComeOldestFirstAboveAfterUntilAcknowledged) {
    Response first = call("POST", "/push/v1/" + kDevice + "/token", "{}");
    ASSERT_EQ(first.status, 200);
    const std::string token = first.body.value("token", "");
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Asking again, this time with no body, returns the same token instead of issuing another.
    EXPECT_EQ(call("POST", "/push/v1/" + kDevice + "/token").body.value("token", ""), token);

    // These three sends take numbers 1, 2 and 3, on which the rest of the test builds: after=1
    // shows 2 and 3, and upTo 2 leaves only 3.
    for (int coins : {250, 5, 7}) {
        Response r = send({{"device", kDevice}, {"coins", coins}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
    }
    Json all = messages();
    ASSERT_EQ(all.size(), 3u);
    // Amounts are delivered as strings although they were sent as numbers, and fields the operator
    // left out arrive as "" and "0".
    EXPECT_EQ(all[0], Json::parse(R"({"seq":1,"data":{"message":"","coins":"250","powerups":"0"}})"));
    EXPECT_EQ(all[2]["seq"], 3);
    Json later = messages(1);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0]["seq"], 2);

    ASSERT_EQ(call("POST", "/push/v1/" + kDevice + "/ack", R"({"upTo":2})").status, 200);
    Json left = messages();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["seq"], 3);
    // Numbers keep rising after an acknowledgement.
    EXPECT_EQ(send({{"device", kDevice}, {"message", "hi"}}).body.value("seq", 0), 4);
    // The operator's view holds the unacknowledged messages only: 3 and the new 4.
    EXPECT_EQ(admin("GET", "/admin/push?device=" + kDevice).body["messages"].size(), 2u);
}

TEST_P(PushRelayTest, RefusalsNameTheirCause) {
    // The device is registered first with kSecret, so the 401 rows below turn on the credential
    // and not on an unknown device.
    ASSERT_EQ(call("POST", "/push/v1/" + kDevice + "/token").status, 200);
    const std::string base = "/push/v1/" + kDevice;
    struct Case {
        std::string method, target, body, auth;
        int status;
    };
    // Numbers must be whole and not negative: 1x fails as a number with a tail, and upTo as "3"
    // fails as a string. The padded body is valid JSON, since leading spaces are allowed, so only
    // its size of over 1,100 bytes explains the 413.
    const Case cases[] = {
        {"GET", base + "/messages?after=-1", "", kSecret, 400},
        {"GET", base + "/messages?after=1x", "", kSecret, 400},
        {"GET", base + "/messages?wait=31", "", kSecret, 400},
        {"GET", base + "/messages?wait=two", "", kSecret, 400},
        {"POST", base + "/ack", "{\"upTo\":-3}", kSecret, 400},
        {"POST", base + "/ack", "{\"upTo\":\"3\"}", kSecret, 400},
        {"POST", base + "/ack", "not json", kSecret, 400},
        {"POST", base + "/ack", "{\"upTo\":1,\"more\":2}", kSecret, 400},
        {"POST", base + "/ack", std::string(1100, ' ') + "{\"upTo\":1}", kSecret, 413},
        {"GET", base + "/messages", "", "Device " + std::string(43, 'q'), 401},
        {"GET", base + "/messages", "", "", 401},
        {"GET", "/push/v1/" + kDevice + "/elsewhere", "", kSecret, 404},
        {"GET", "/push/v2/" + kDevice + "/messages", "", kSecret, 404},
    };
    for (const Case& c : cases) {
        // The body is cut to 40 characters so the padded one does not flood a failure message.
        SCOPED_TRACE(c.method + " " + c.target + " " + c.body.substr(0, 40));
        EXPECT_EQ(call(c.method, c.target, c.body, c.auth).status, c.status);
    }
}

TEST_P(PushRelayTest, TheOperatorsSendChecksItsInputAndItsRecipients) {
    ASSERT_EQ(call("POST", "/push/v1/" + kDevice + "/token").status, 200);
    struct Case {
        Json body;
        int status;
    };
    // A send names either one device or all, and has to carry something. The rows sit on both
    // sides of each limit: 200 characters pass and 201 do not, -100 coins pass only with
    // allowDebit, and 2147483648 is one past the 32-bit maximum.
    const Case cases[] = {
        {{{"device", kDevice}}, 400},
        {{{"device", kDevice}, {"all", true}, {"coins", 1}}, 400},
        {{{"coins", 1}}, 400},
        {{{"device", kDevice}, {"message", std::string(201, 'x')}}, 400},
        {{{"device", kDevice}, {"message", std::string(200, 'x')}}, 200},
        {{{"device", kDevice}, {"coins", -100}}, 400},
        {{{"device", kDevice}, {"coins", -100}, {"allowDebit", true}}, 200},
        {{{"device", kDevice}, {"coins", 2147483648LL}}, 400},
        {{{"device", kDevice}, {"coins", "250"}}, 400},
        {{{"device", kDevice}, {"gems", 3}}, 400},
        {{{"device", "never-registered"}, {"coins", 1}}, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(send(c.body).status, c.status);
    }
    // Without the admin token the route does not answer.
    EXPECT_EQ(call("POST", "/admin/push", Json{{"device", kDevice}, {"coins", 1}}.dump(), kSecret).status,
              401);
}

TEST_P(PushRelayTest, OptedOutDevicesAndFullQueuesGetNothingAndAllReportsWhatWasSkipped) {
    for (const std::string device : {"dev-a", "dev-b", "dev-c"})
        ASSERT_EQ(call("POST", "/push/v1/" + device + "/token").status, 200);
    // The opt-out is written straight to storage, past the HTTP routes; the next send must already
    // see it and answer 409.
    server::AccountUpdate optOut;
    optOut.pushOptOut = true;
    _storage->updateAccount("dev-b", optOut);
    EXPECT_EQ(send({{"device", "dev-b"}, {"coins", 1}}).status, 409);
    // Exactly 100 messages fill the queue of dev-c, so the next send is the first to be refused.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(send({{"device", "dev-c"}, {"coins", 1}}).status, 200);
    EXPECT_EQ(send({{"device", "dev-c"}, {"coins", 1}}).status, 409);

    // A send to all succeeds even when some devices cannot take it: dev-a is queued, while dev-b
    // (opted out) and dev-c (full) make up the 2 skipped.
    Response all = send({{"all", true}, {"message", "Happy holidays"}, {"coins", 50}});
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body.value("queued", 0), 1);
    EXPECT_EQ(all.body.value("skipped", 0), 2);
    EXPECT_EQ(messages(0, 0, "dev-a").size(), 1u);
    EXPECT_TRUE(messages(0, 0, "dev-b").empty());
    // A reply carries at most 50; a refused send used no number.
    EXPECT_EQ(messages(0, 0, "dev-c").size(), 50u);
    // Asking above 99 gets past the 50-message cap and shows the end of the queue: number 100
    // alone, with nothing added by the refused send or the send to all.
    Json last = messages(99, 0, "dev-c");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["seq"], 100);
}

TEST_P(PushRelayTest, ALongPollEndsWhenAMessageIsQueuedOrWhenItsWaitIsOver) {
    ASSERT_EQ(call("POST", "/push/v1/" + kDevice + "/token").status, 200);
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(messages(0, 1).empty());
    // The bound sits a little under the one-second wait to leave room for timer slack, yet still
    // shows that the empty answer was held back.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));

    started = std::chrono::steady_clock::now();
    auto waiting = std::async(std::launch::async, [this] { return messages(0, 20); });
    // Gives the poll time to be waiting before the send. Were the message queued first, the poll
    // would answer at once and the wake-up would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(send({{"device", kDevice}, {"coins", 9}}).status, 200);
    Json got = waiting.get();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["data"]["coins"], "9");
    // The poll was allowed 20 seconds, so finishing within 5 means that the message ended it and
    // not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_P(PushRelayTest, UpdatingPastTheRewardedRuleQueuesOneHundredCoinsOncePerRule) {
    const std::string game = "/games/Velmora%20Keno";
    ASSERT_EQ(admin("PUT", "/admin/versions/android", {{"rewardedBelow", 12}}).status, 200);
    // Callers raise plays with each save of a device, as it serves as the revision. A claimed id
    // goes in as a string holding an array, so 7 becomes "[7]". The secret ends in the device's
    // last character, giving dev-1, dev-2 and dev-3 a credential each.
    auto save = [&](const std::string& device, int version, int plays, long long claimed = 0) {
        Json doc = {{"forcePush", false}, {"coins", 100}, {"plays", plays}, {"version", version}};
        if (claimed > 0) doc["claimedBroadcasts"] = Json::array({claimed}).dump();
        const std::string secret = "Device " + std::string(42, 'r') + device.back();
        return call("PUT", game + "/users/" + device + "/?platform=android", doc.dump(), secret).status;
    };
    // Must build the same secret as save(), since it reads as the device that saved. No waiting
    // broadcast comes back as null.
    auto broadcast = [&](const std::string& device) {
        const std::string secret = "Device " + std::string(42, 'r') + device.back();
        return call("GET", game + "/broadcasts/" + device + "/", "", secret).body.value("broadcast", Json());
    };
    ASSERT_EQ(save("dev-1", 10, 1), 200);
    EXPECT_TRUE(broadcast("dev-1").is_null());
    // The reward is for crossing the rule between two saves: 10 is below 12, and 12 itself already
    // counts as past it.
    ASSERT_EQ(save("dev-1", 12, 2), 200);
    Json gift = broadcast("dev-1");
    ASSERT_TRUE(gift.is_object()) << gift.dump();
    EXPECT_EQ(gift["msg"], "Thanks for updating! Here are your 100 free coins.");
    // The attachment is JSON inside a string, so it needs a second parse.
    EXPECT_EQ(Json::parse(gift["attached"].get<std::string>())["coins"], 100);
    // Saving again (with the gift taken), or a newer version under the same rule, pays nothing more.
    ASSERT_EQ(save("dev-1", 12, 3, gift.value("id", 0LL)), 200);
    // Version 13 is newer, but the step from 12 to 13 does not cross the rule at 12. With the
    // first gift claimed, null here means that no second one was queued.
    ASSERT_EQ(save("dev-1", 13, 4), 200);
    EXPECT_TRUE(broadcast("dev-1").is_null());
    // A device still below the rule, and one that never saved before, get nothing.
    ASSERT_EQ(save("dev-2", 10, 1), 200);
    ASSERT_EQ(save("dev-2", 11, 2), 200);
    // The first save of dev-3 is already at 12, so there is no earlier version below the rule to
    // have updated from.
    ASSERT_EQ(save("dev-3", 12, 1), 200);
    EXPECT_TRUE(broadcast("dev-2").is_null());
    EXPECT_TRUE(broadcast("dev-3").is_null());
    // A new rule is a new reward.
    ASSERT_EQ(admin("PUT", "/admin/versions/android", {{"rewardedBelow", 14}}).status, 200);
    // The device was last at 13, below the new rule of 14, so this save crosses again.
    ASSERT_EQ(save("dev-1", 14, 5), 200);
    EXPECT_TRUE(broadcast("dev-1").is_object());
}

// The last argument uses the backend's name as the test suffix, so that name may hold only
// characters gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Backends, PushRelayTest,
                         ::testing::Values(TestDatabase::SQLITE, TestDatabase::POSTGRES),
                         [](const auto& info) { return info.param; });

// Over real sockets with one storage worker: ten devices waiting must not keep that worker from the
// other requests.
std::string httpGet(std::uint16_t port, const std::string& target, const std::string& authorization) {
    // Sends one request on its own connection and returns the raw reply, status line and headers
    // included. If the connection fails it returns "", which the callers' text searches then
    // report.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    // Connection: close makes the server end the stream after its reply. The read loop below
    // depends on that, as it does not look at Content-Length.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
                                "\r\n";
    (void)::send(fd, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    // Stops at 0, when the server has closed, and at a negative result, on an error.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

TEST(PushRelayHttpTest, WaitingLongPollsHoldNoStorageWorker) {
    auto previous = server::Log::setSink([](server::LogLevel, std::string_view) {});
    TestDatabase database(TestDatabase::SQLITE);
    auto storage = database.open(2);
    server::ServiceOptions options;
    options.deviceRate = {1000, 1000};
    options.addressRate = {1000, 1000};
    server::Service service(*storage, options);
    server::HttpServerOptions http;
    http.port = 0;
    // With a single worker, one poll that held it while waiting would be enough to block
    // everything else.
    http.workerThreads = 1;
    server::HttpServer front(service, http);
    front.start();
    std::vector<std::future<std::string>> polls;
    for (int i = 0; i < 10; ++i) {
        const std::string device = "waiter-" + std::to_string(i);
        const std::string secret = "Device " + std::string(42, 'w') + static_cast<char>('a' + i);
        // device and secret are copied because they end with the loop iteration while the thread
        // runs on. front is taken by reference and outlives the threads, whose futures are
        // collected before it stops.
        polls.push_back(std::async(std::launch::async, [&front, device, secret] {
            return httpGet(front.port(), "/push/v1/" + device + "/messages?wait=8", secret);
        }));
    }
    // Lets the polls arrive and settle into their 8-second wait; the clock for the health check
    // starts only afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    const std::string health = httpGet(front.port(), "/healthz", "");
    EXPECT_NE(health.find("200"), std::string::npos) << health;
    // Five seconds is less than the polls' 8, so a health check stuck behind a waiting poll would
    // miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // get() waits for the poll to run out its time, so every poll has had its empty answer before
    // front.stop() is called.
    for (auto& poll : polls) EXPECT_NE(poll.get().find("\"messages\":[]"), std::string::npos);
    front.stop();
    server::Log::setSink(previous);
}

}  // namespace
