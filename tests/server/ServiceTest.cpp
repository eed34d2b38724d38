// The game routes through Service::handle, on a real database: what the client sends, what it reads
// back, and the refusals in between.

#include "server/Replies.h"
#include "server/StorageTestDatabase.h"

#include "server/Log.h"
#include "server/Service.h"
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using server::Json;
using server::Request;
using server::Response;
using storage_test::TestDatabase;

// The client's path prefix, with the space in the game's name encoded as it is sent.
const std::string kGame = "/games/Velmora%20Keno";
constexpr const char* kAdminToken = "service-test-admin-token-31f9";

// A secret of the accepted form, 43 characters long, made from one letter. Different letters stand
// for different devices, so a test picks an owner, or an impostor, by its letter.
std::string secretFor(char c) {
    return std::string(43, c);
}

// Both halves are needed: a stale save is refused with status 200 and success false, so the status
// alone would count it as stored.
bool succeeded(const Response& r) {
    return r.status == 200 && r.body.value("success", false);
}

std::string errorOf(const Response& r) {
    return r.body.value("error", std::string());
}

// A complete profile body. `plays` doubles as the revision the server compares, so the argument
// decides whether a save is newer or stale.
Json profile(int plays, Json extra = Json::object()) {
    Json doc = Json::object();
    doc["forcePush"] = false;
    doc["username"] = "Mira";
    doc["email"] = "mira@example.com";
    doc["optIn"] = true;
    doc["coins"] = 1500;
    doc["plays"] = plays;
    // Extras go in last, so they replace a default of the same name: {"coins", 999999} overrides
    // the 1500 above. New names are added after the defaults, which matters to the test that
    // compares key order.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
    return doc;
}

// Runs its tests once for each database backend, each time on a TestDatabase of its own. SetUp
// opens the storage and fills in the options, and the first request builds the service from them.
// Tests send requests through call(), device() or putProfile(), and reach around the service with
// storage() to prepare data or to check what was really stored.
class ServiceTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why = TestDatabase::unavailable(GetParam());
        // A backend that cannot be used on this machine skips the test with the reason and does
        // not fail it.
        if (!why.empty()) GTEST_SKIP() << why;
        // An empty sink keeps the server's log lines out of the test output; many tests provoke
        // refusals on purpose.
        _previousSink = server::Log::setSink([](server::LogLevel, std::string_view) {});
        _database = std::make_unique<TestDatabase>(GetParam());
        _storage = _database->open(16);
        ASSERT_TRUE(_storage);
        _options.adminToken = kAdminToken;
        // The clock stands still unless a test moves it, so nothing refills: the burst of 1000 has
        // to last for a whole test. Tests about limits set smaller numbers.
        _options.deviceRate = {1000, 1000};
        _options.addressRate = {1000, 1000};
        // Reads _now at the time of the call, so a test can move time forward after the service
        // has been built.
        _options.clock = [this] { return _now.load(); };
    }

    void TearDown() override { server::Log::setSink(_previousSink); }

    // Built on first use, so a test that wants other options must change them before its first
    // request. Creation takes no lock: a test that sends requests from several threads has to send
    // one from its own thread first.
    server::Service& service() {
        if (!_service) _service = std::make_unique<server::Service>(*_storage, _options);
        return *_service;
    }

    // Sends one request and waits for its reply, whichever of the service's two entry points is
    // used. Requests share one client address unless a test names another, so they also share one
    // address bucket.
    Response call(const std::string& method, const std::string& target, const std::string& body = {},
                  const std::string& authorization = {}, const std::string& address = "10.0.0.1") {
        server::StringMap headers{{"content-type", "application/json"}};
        // Left out altogether when empty, so tests can send a request with no authorization
        // header.
        if (!authorization.empty()) headers["authorization"] = authorization;
        Request request = Request::make(method, target, headers, body, address);
        if (_blocking) return replies::asSent(service().handle(request));
        // The way the HTTP front asks: storage work on another thread, saves and restores queued.
        std::promise<Response> later;
        std::vector<std::thread> pool;
        // The service either returns the reply at once or returns nothing and hands it to the
        // callback later. The executor passed here gives each piece of work its own thread and
        // ignores the bool.
        std::optional<Response> now = service().handleAsync(
            std::make_shared<const Request>(request), [&pool](bool, std::function<void()> work) { pool.emplace_back(std::move(work)); },
            [&later](Response response) { later.set_value(std::move(response)); });
        // Waits on the promise only when there was no immediate reply; after an immediate one the
        // promise may never be set, and waiting would hang.
        Response response = now ? std::move(*now) : later.get_future().get();
        // The reply can arrive before the thread that produced it has finished. Joining keeps that
        // thread from outliving the locals it refers to, and destroying an unjoined std::thread
        // would end the process.
        for (std::thread& thread : pool) thread.join();
        return replies::asSent(response);
    }

    // A request of the game client: its path under the game, its secret.
    Response device(const std::string& method, const std::string& path, const std::string& body = {},
                    char secret = 'A') {
        return call(method, kGame + path, body, "Device " + secretFor(secret));
    }

    Response putProfile(const std::string& id, const Json& doc, char secret = 'A') {
        return device("PUT", "/users/" + id + "/?platform=android", doc.dump(), secret);
    }

    server::Storage& storage() { return *_storage; }

    server::ServiceOptions _options;
    // The time in seconds, moved by hand. It is atomic because the service may read it from
    // several threads at once.
    std::atomic<double> _now{100.0};
    // Through handle(), on the calling thread, instead of handleAsync().
    bool _blocking = false;

private:
    server::Log::Sink _previousSink;
    // The order of these three matters: members are destroyed from the last to the first, so the
    // service goes before the storage it refers to, and the storage before its database.
    std::unique_ptr<TestDatabase> _database;
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
};

TEST_P(ServiceTest, ProfileIsStoredAndReadBackInItsKeyOrder) {
    Response none = device("GET", "/users/dev-1/");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, Json::parse(R"({"success":false,"error":"no profile"})"));

    // Nested objects, an empty array and a key the server has no rule for must all come back
    // unchanged.
    Json doc = profile(7, {{"collections", {{"_timedChallengeProgress", Json::array()}, {"_tags", {"vip"}}}},
                           {"futureKey", "kept"}});
    ASSERT_TRUE(succeeded(putProfile("dev-1", doc)));

    Response back = device("GET", "/users/dev-1/");
    ASSERT_TRUE(succeeded(back)) << back.body;
    // The one field the server sets itself.
    doc["loyaltyStartDate"] = back.body["player"]["loyaltyStartDate"];
    // Compares the serialized text and not the parsed values, so a change in key order fails as
    // well.
    EXPECT_EQ(back.body["player"].dump(), doc.dump());
    // The stored revision is the `plays` value of the body.
    EXPECT_EQ(storage().getProfile("dev-1")->revision, 7);
}

TEST_P(ServiceTest, TheFirstSaveSetsTheLoyaltyStartDateAndLaterSavesKeepIt) {
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(1))));
    const std::string first = device("GET", "/users/dev-1/").body["player"]["loyaltyStartDate"];
    // The form is that of "2001-01-01T00:00:00Z": ten characters of date, 'T', eight of time and
    // 'Z' make 20.
    ASSERT_EQ(first.size(), 20u) << first;
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first.back(), 'Z');
    // Whatever the device sends, or leaves out.
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(2, {{"loyaltyStartDate", "2001-01-01T00:00:00Z"}}))));
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(3, {{"loyaltyStartDate", ""}}))));
    EXPECT_EQ(device("GET", "/users/dev-1/").body["player"]["loyaltyStartDate"], first);
}

TEST_P(ServiceTest, OlderRevisionIsRefusedAsStale) {
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(120))));
    struct Case {
        int plays;
        bool stored;
    };
    // The order counts, because each stored save moves the bar: 119 is below 120 and refused, an
    // equal 120 is accepted so that a repeated save succeeds, 121 raises the bar, and 5 is then
    // refused against 121.
    for (Case c : {Case{119, false}, Case{120, true}, Case{121, true}, Case{5, false}}) {
        // The coins carry the revision number, so the final read shows which save was the last one
        // stored.
        Response r = putProfile("dev-1", profile(c.plays, {{"coins", c.plays}}));
        // A stale save is a normal answer with status 200; the refusal is in the body.
        EXPECT_EQ(r.status, 200) << c.plays;
        if (c.stored) {
            EXPECT_TRUE(succeeded(r)) << c.plays;
        } else {
            EXPECT_EQ(r.body, Json::parse(R"({"success":false,"error":"stale revision"})")) << c.plays;
        }
    }
    EXPECT_EQ(device("GET", "/users/dev-1/").body["player"]["coins"], 121);
}

TEST_P(ServiceTest, PushedProfileIsHandedOverOnlyToASaveThatAdoptedIt) {
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(40))));
    // The pushed copy has revision 3, below the stored 40, and still replaces it: a push does not
    // go through the revision rule.
    storage().pushProfile("dev-1", profile(3, {{"coins", 999999}}).dump(), 3);

    Response pushed = device("GET", "/users/dev-1/");
    // The pushed document itself says forcePush false, so the true read here comes from the
    // server's own mark on the stored profile.
    EXPECT_EQ(pushed.body["player"]["forcePush"], true);
    EXPECT_EQ(pushed.body["player"]["coins"], 999999);

    // The device has not fetched the pushed copy yet: even a far newer save is refused.
    Response early = putProfile("dev-1", profile(80));
    EXPECT_EQ(errorOf(early), "stale revision");
    EXPECT_EQ(device("GET", "/users/dev-1/").body["player"]["coins"], 999999);

    // It adopted the copy (forcePush true inside) and saved once.
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(4, {{"forcePush", true}, {"coins", 999998}}))));
    Response after = device("GET", "/users/dev-1/");
    EXPECT_EQ(after.body["player"]["forcePush"], false);
    EXPECT_EQ(after.body["player"]["coins"], 999998);
    EXPECT_FALSE(storage().getProfile("dev-1")->forcePush);

    // Back to the revision rule alone.
    EXPECT_TRUE(succeeded(putProfile("dev-1", profile(5))));
    EXPECT_EQ(errorOf(putProfile("dev-1", profile(4))), "stale revision");
}

TEST_P(ServiceTest, BadProfileBodiesAreRefusedAndNothingIsStored) {
    // Two hundred nested arrays are valid JSON, but the body is refused as bad JSON because of its
    // depth.
    std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        std::string body;
        int status;
        const char* error;
    };
    // The table covers unreadable text, a body that is not an object, known fields of the wrong
    // type (a fractional `plays` cannot be a revision, and tags must be strings), nesting that is
    // too deep, and 70 * 1024 = 71680 bytes of padding, which gets 413 instead of 400.
    const std::vector<Case> cases = {
        {"{\"plays\":", 400, "bad json"},
        {"", 400, "bad json"},
        {"[1,2]", 400, "wrong types"},
        {R"({"plays":3,"coins":"lots"})", 400, "wrong types"},
        {R"({"plays":2.5})", 400, "wrong types"},
        {R"({"forcePush":"yes","plays":3})", 400, "wrong types"},
        {R"({"plays":3,"collections":{"_tags":[1]}})", 400, "wrong types"},
        {R"({"plays":3,"extra":)" + deep + "}", 400, "bad json"},
        {R"({"plays":3,"pad":")" + std::string(70 * 1024, 'x') + "\"}", 413, "body too large"},
    };
    for (const Case& c : cases) {
        Response r = device("PUT", "/users/dev-1/?platform=android", c.body);
        // Failure messages show the first 60 characters, as one of the bodies is over 70 KB.
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 60);
        EXPECT_EQ(errorOf(r), c.error) << c.body.substr(0, 60);
        EXPECT_FALSE(r.body.value("success", true));
    }
    // Checked in the storage after all the cases, so an error reply that had still saved something
    // would be caught.
    EXPECT_FALSE(storage().getProfile("dev-1"));
}

TEST_P(ServiceTest, PurchaseIsRecordedOncePerOrderNumber) {
    const std::string body =
        R"({"order_number":"GPA.1234-5678","purchased":"coins_pack_3","qty":1,"cost":4.99,"hacked":false})";
    // The client may send a purchase again when it missed the reply. The repeat has to succeed
    // too, or the client would keep trying, but it must not add a second record.
    EXPECT_TRUE(succeeded(device("PUT", "/purchases/dev-1/?platform=android", body)));
    EXPECT_TRUE(succeeded(device("PUT", "/purchases/dev-1/?platform=android", body)));
    auto recorded = storage().listPurchases(std::string("dev-1"));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].orderNumber, "GPA.1234-5678");
    EXPECT_EQ(Json::parse(recorded[0].bodyJson)["purchased"], "coins_pack_3");

    EXPECT_EQ(errorOf(device("PUT", "/purchases/dev-1/?platform=android", R"({"purchased":"x","qty":1})")),
              "missing order_number");
    EXPECT_EQ(
        errorOf(device("PUT", "/purchases/dev-1/?platform=android", R"({"order_number":"o2","qty":"1"})")),
        "wrong types");
    // Without a device the list covers all devices, so this also shows that the two refused bodies
    // left nothing behind.
    EXPECT_EQ(storage().listPurchases(std::nullopt).size(), 1u);
}

TEST_P(ServiceTest, AnalyticsUploadsAreStoredOncePerLineAndCountedByEvent) {
    // Three lines of which two are JSON records. The bad third one is counted as refused and does
    // not sink the batch, so stored is 2 and refused is 1.
    const std::string batch =
        Json{{"events", Json::array({{{"offset", 0}, {"line", R"({"name":"LevelUp","parameters":{"level":"2"}})"}},
                                     {{"offset", 52}, {"line", R"({"name":"FTD","kind":"conversion"})"}},
                                     {{"offset", 90}, {"line", "not a record"}}})}}
            .dump();
    Response first = device("POST", "/analytics/dev-1/", batch);
    ASSERT_TRUE(succeeded(first)) << first.body.dump();
    EXPECT_EQ(first.body["stored"], 2);
    EXPECT_EQ(first.body["refused"], 1);
    // The same batch again (its reply was lost): nothing new.
    Response again = device("POST", "/analytics/dev-1/", batch);
    EXPECT_EQ(again.body["stored"], 0);
    // Another device's lines at the same offsets are its own.
    EXPECT_EQ(device("POST", "/analytics/dev-2/", batch, 'B').body["stored"], 2);

    // Both events were sent once by each of two devices, so each row reads count 2 and devices 2,
    // and the check on the first row does not depend on how rows are sorted.
    const auto counts = storage().countAnalytics(std::nullopt);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].count, 2);
    EXPECT_EQ(counts[0].devices, 2);
    EXPECT_EQ(storage().countAnalytics(std::string("dev-1"))[0].devices, 1);

    // In contrast to a bad line inside a good batch, a bad envelope fails the whole request: no
    // object at the top, `events` that is no array, a negative offset, a missing line, or JSON
    // that is cut short.
    for (const std::string& bad : {std::string("[]"), std::string(R"({"events": 3})"),
                                   std::string(R"({"events": [{"offset": -1, "line": "{}"}]})"),
                                   std::string(R"({"events": [{"offset": 1}]})"), std::string("{")}) {
        EXPECT_EQ(device("POST", "/analytics/dev-1/", bad).status, 400) << bad;
    }
    // A wrong secret is refused like on every device route.
    EXPECT_EQ(device("POST", "/analytics/dev-1/", batch, 'Z').status, 401);
}

TEST_P(ServiceTest, ARefundKeepsThePurchaseRecordAndIsNotedOnce) {
    ASSERT_TRUE(succeeded(device("PUT", "/purchases/dev-1/?platform=android",
                                 R"({"order_number":"SANDBOX.1","purchased":"coins2","qty":6000,"cost":4.99,)"
                                 R"("hacked":false})")));
    // Refunds go by order number alone. The first call marks the record, the second finds the mark
    // and changes nothing, and an order that was never recorded gets an answer of its own.
    EXPECT_EQ(storage().refundPurchase("SANDBOX.1"), server::RefundResult::REFUNDED);
    EXPECT_EQ(storage().refundPurchase("SANDBOX.1"), server::RefundResult::ALREADY_REFUNDED);
    EXPECT_EQ(storage().refundPurchase("SANDBOX.2"), server::RefundResult::UNKNOWN_ORDER);
    const auto purchases = storage().listPurchases(std::nullopt);
    ASSERT_EQ(purchases.size(), 1u);
    // The purchase stays in the list, with the time of the refund as its mark.
    EXPECT_GT(purchases[0].refundedAtMs, 0);
}

TEST_P(ServiceTest, BroadcastsAreOfferedOldestFirstUntilAStoredSaveAcknowledgesThem) {
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(10))));
    // Without a device the broadcast is for everyone; the next one is for dev-1 alone. The numbers
    // are the gift: 500 coins and 2 powerups here.
    storage().createBroadcast(std::nullopt, "Welcome back!", 500, 2);
    storage().createBroadcast(std::string("dev-1"), "Sorry about the outage", 1000, 0);

    Response first = device("GET", "/broadcasts/dev-1/");
    ASSERT_TRUE(succeeded(first)) << first.body;
    // Name, e-mail and opt-in come from the profile saved above, and the boolean optIn is sent as
    // the string "1".
    EXPECT_EQ(first.body["showName"], "Mira");
    EXPECT_EQ(first.body["email"], "mira@example.com");
    EXPECT_EQ(first.body["optIn"], "1");
    EXPECT_EQ(first.body["broadcast"]["msg"], "Welcome back!");
    // The gift is JSON text inside a string, not a nested object, so it has to be parsed a second
    // time.
    ASSERT_TRUE(first.body["broadcast"]["attached"].is_string());
    EXPECT_EQ(Json::parse(first.body["broadcast"]["attached"].get<std::string>()),
              Json::parse(R"({"coins":500,"powerups":2})"));
    const long long welcome = first.body["broadcast"]["id"];

    // The device died before saving the gift: it is offered again, to it.
    EXPECT_EQ(device("GET", "/broadcasts/dev-1/").body["broadcast"]["id"], welcome);
    // The device acknowledges in its profile, with a string that holds a JSON array of ids. The
    // save has revision 11 against the stored 10, so it is accepted and its acknowledgement
    // counts.
    const std::string claimed = "[" + std::to_string(welcome) + "]";
    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(11, {{"claimedBroadcasts", claimed}}))));
    Response second = device("GET", "/broadcasts/dev-1/");
    EXPECT_EQ(second.body["broadcast"]["msg"], "Sorry about the outage");
    const long long sorry = second.body["broadcast"]["id"];
    const std::string both = "[" + std::to_string(welcome) + "," + std::to_string(sorry) + "]";

    // A stale copy is about to be replaced by the server's, gifts and all: it acknowledges nothing.
    EXPECT_FALSE(succeeded(putProfile("dev-1", profile(3, {{"claimedBroadcasts", both}}))));
    // Nor can another device acknowledge a gift that is not its own.
    ASSERT_TRUE(succeeded(putProfile("dev-2", profile(1, {{"claimedBroadcasts", both}}), 'B')));
    EXPECT_EQ(device("GET", "/broadcasts/dev-1/").body["broadcast"]["id"], sorry);

    ASSERT_TRUE(succeeded(putProfile("dev-1", profile(12, {{"claimedBroadcasts", both}}))));
    Response none = device("GET", "/broadcasts/dev-1/");
    EXPECT_TRUE(succeeded(none));
    // With nothing left to offer, the reply is still a success; the field is simply absent.
    EXPECT_FALSE(none.body.contains("broadcast"));

    // The other device acknowledged the one for everyone with its own save above; a third has it waiting.
    EXPECT_FALSE(device("GET", "/broadcasts/dev-2/", {}, 'B').body.contains("broadcast"));
    Response third = device("GET", "/broadcasts/dev-3/", {}, 'C');
    EXPECT_EQ(third.body["broadcast"]["msg"], "Welcome back!");
    EXPECT_EQ(third.body["showName"], "");
    // The list runs from newest to oldest, so the last entry is the broadcast for everyone. dev-1
    // and dev-2 acknowledged it, which makes 2; the offer to dev-3 does not count, because no save
    // followed.
    EXPECT_EQ(storage().listBroadcasts().back().claims, 2);
}

TEST_P(ServiceTest, ConcurrentOffersToOneDeviceNameOneGift) {
    storage().createBroadcast(std::nullopt, "Gift", 100, 1);
    device("GET", "/users/dev-1/");  // binds the secret, so every request below is the same device
    std::mutex mutex;
    std::set<long long> offered;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Eight threads with five requests each make 40 offers. As no save acknowledges the gift, it
    // may be offered again and again, but always under the same id, so the set must end with one
    // entry.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                Response r = device("GET", "/broadcasts/dev-1/");
                // Failures are counted here and checked after the join, so one bad reply does not
                // get lost among the threads.
                if (!succeeded(r)) ++failures;
                // Guards the set, which all eight threads write to.
                std::lock_guard lock(mutex);
                if (r.body.contains("broadcast")) offered.insert(r.body["broadcast"]["id"].get<long long>());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(failures.load(), 0);
}

TEST_P(ServiceTest, SupportMessageIsCheckedAgainstTheSecretOfItsId) {
    const std::string body = R"({"id":"dev-1","name":"Mira","email":"mira@example.com",)"
                             R"("msg":"Where are my coins?","isOstra":true})";
    // This route has no device in its path: the id inside the body decides whose secret is
    // checked. As the first request for dev-1, it also binds secret A.
    ASSERT_TRUE(succeeded(call("POST", kGame + "/messages/", body, "Device " + secretFor('A'))));
    auto inbox = storage().listSupportMessages();
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].device, "dev-1");
    EXPECT_EQ(inbox[0].message, "Where are my coins?");

    // dev-1 is bound to A now: writing in its name with another secret is refused.
    Response forged = call("POST", kGame + "/messages/", body, "Device " + secretFor('B'));
    EXPECT_EQ(forged.status, 401);
    // The secret is right, so these fail on the body alone: one has no id to check the secret
    // against, the other has a message that is not text.
    EXPECT_EQ(
        call("POST", kGame + "/messages/", R"({"name":"x","msg":"hi"})", "Device " + secretFor('A')).status,
        400);
    EXPECT_EQ(
        call("POST", kGame + "/messages/", R"({"id":"dev-1","msg":7})", "Device " + secretFor('A')).status,
        400);
    // Still the one message from the start: neither the forged request nor the two malformed ones
    // reached the inbox.
    EXPECT_EQ(storage().listSupportMessages().size(), 1u);
}

TEST_P(ServiceTest, AccountUpdateFromTokenRegistrationKeepsNameAndEmail) {
    ASSERT_TRUE(succeeded(
        device("PUT", "/messages/dev-1",
               R"({"name":"Mira","dname":"Pixel 7 - Android 14","email":"mira@example.com","optIn":"1",)"
               R"("push_notif":{"token":"","opt_out":false,"extra":false}})")));
    // This is the update sent when a push token arrives. It brings the token, and the name, e-mail
    // and opt-in from the first call must survive it.
    ASSERT_TRUE(succeeded(device("PUT", "/messages/dev-1",
                                 R"({"name":"","dname":"Pixel 7 - Android 14","email":"","optIn":"",)"
                                 R"("push_notif":{"token":"tok-123","opt_out":false,"extra":false}})")));
    auto account = storage().getAccount("dev-1");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "Mira");
    EXPECT_EQ(account->email, "mira@example.com");
    EXPECT_EQ(account->optIn, "1");
    EXPECT_EQ(account->deviceName, "Pixel 7 - Android 14");
    EXPECT_EQ(account->pushToken, "tok-123");

    // A real update may clear the e-mail: its opt-in is never empty.
    ASSERT_TRUE(succeeded(device("PUT", "/messages/dev-1", R"({"name":"Mira","email":"","optIn":"0"})")));
    EXPECT_EQ(storage().getAccount("dev-1")->email, "");
    // The update just sent has no push_notif part, so the token stored earlier stays.
    EXPECT_EQ(storage().getAccount("dev-1")->pushToken, "tok-123");

    EXPECT_EQ(device("PUT", "/messages/dev-1", R"({"push_notif":{"opt_out":"no"}})").status, 400);
}

TEST_P(ServiceTest, VersionActionTakesForceThenRewardedThenRecommend) {
    storage().setVersionRules("android", {100, 200, 150});  // force, recommend, rewarded below
    storage().setVersionRules("ios", {300, std::nullopt, 200});
    struct Case {
        std::string platform;
        int version;
        int action;
    };
    // The limits mean strictly below and are tried in the order force, rewarded, recommend. On
    // android 99 is below 100 and gives 3, 100 to 149 are below 150 and give 2, 150 to 199 are
    // below 200 and give 1, and 200 gives 0. On ios 250 is below 300 and gives 3. The web platform
    // has no rules and gives 0.
    for (Case c : {Case{"android", 99, 3}, Case{"android", 100, 2}, Case{"android", 149, 2},
                   Case{"android", 150, 1}, Case{"android", 199, 1}, Case{"android", 200, 0},
                   Case{"android", 2101, 0}, Case{"ios", 250, 3}, Case{"ios", 300, 0}, Case{"web", 1, 0}}) {
        Response r = device("GET", "/versions/" + std::to_string(c.version) + "/?platform=" + c.platform);
        ASSERT_TRUE(succeeded(r)) << r.body;
        EXPECT_EQ(r.body["versionAction"], c.action) << c.platform << " " << c.version;
    }
    // The version has to be one whole number, and a platform has to be named; there is no default
    // for it.
    EXPECT_EQ(errorOf(device("GET", "/versions/1.4.2/?platform=android")), "bad version");
    EXPECT_EQ(errorOf(device("GET", "/versions/142/")), "bad platform");
}

TEST_P(ServiceTest, ChallengesAreThePublishedSetWithoutDrafts) {
    // Before anything is published the route still succeeds, with an empty list, so a client needs
    // no special case for a fresh server.
    Response empty = device("GET", "/challenges/142/?platform=android&drafts=false");
    ASSERT_TRUE(succeeded(empty));
    EXPECT_EQ(empty.body["version"], "");
    EXPECT_EQ(empty.body["challenges"], Json::array());

    storage().publishChallenges(std::string("2024-06"), false, R"([{"id":"summer","goal":5}])");
    // The draft is the newer of the two, so a request without drafts must pass over it to 2024-06,
    // while one with drafts gets 2024-07.
    storage().publishChallenges(std::string("2024-07"), true, R"([{"id":"draft-july","goal":9}])");
    Response published = device("GET", "/challenges/142/?platform=android&drafts=false");
    EXPECT_EQ(published.body["version"], "2024-06");
    EXPECT_EQ(published.body["challenges"], Json::parse(R"([{"id":"summer","goal":5}])"));
    EXPECT_EQ(device("GET", "/challenges/142/?platform=android&drafts=true").body["version"], "2024-07");
    EXPECT_EQ(device("GET", "/challenges/x/?platform=android&drafts=false").status, 400);
}

TEST_P(ServiceTest, MissingOrWrongSecretIsUnauthorizedAndChangesNothing) {
    ASSERT_TRUE(succeeded(putProfile("dev-a", profile(10), 'A')));
    ASSERT_TRUE(succeeded(putProfile("dev-b", profile(10), 'B')));
    const std::string body = profile(50).dump();
    const std::string target = kGame + "/users/dev-a/?platform=android";
    // No header, a scheme without a secret, another device's secret, a secret bound to no one, one
    // that is too short, one of the right length (42 + 1 = 43) with a character that is not
    // accepted, and the right secret under two wrong schemes.
    for (const std::string& authorization : std::vector<std::string>{
             std::string(), "Device", "Device " + secretFor('B'), "Device " + secretFor('Z'),
             "Device " + std::string(20, 'A'), "Device " + std::string(42, 'A') + "!",
             "Bearer " + secretFor('A'), "Basic " + secretFor('A')}) {
        Response r = call("PUT", target, body, authorization);
        EXPECT_EQ(r.status, 401) << authorization;
        // The same body in all these cases, so the reply does not tell a caller which part was
        // wrong.
        EXPECT_EQ(r.body, Json::parse(R"({"success":false,"error":"unauthorized"})"));
    }
    // The refused saves carried revision 50, which would have been stored over 10 had one of them
    // passed.
    EXPECT_EQ(storage().getProfile("dev-a")->revision, 10);
    // The scheme is case-insensitive, as HTTP has it.
    EXPECT_TRUE(succeeded(call("GET", kGame + "/users/dev-a/", {}, "device " + secretFor('A'))));
    // Unusable device ids are refused before any secret is bound to them.
    EXPECT_EQ(errorOf(device("GET", "/users//")), "bad device");
    // The escape decodes to a line break inside the id; the line after it tries an id of 200
    // characters.
    EXPECT_EQ(errorOf(device("GET", "/users/line%0Abreak/")), "bad device");
    EXPECT_EQ(errorOf(device("GET", "/users/" + std::string(200, 'd') + "/")), "bad device");
}

TEST_P(ServiceTest, RateLimitsRefuseABurstPerDeviceAndPerAddress) {
    // Set before the first request, because the service takes its options when it is built.
    _options.deviceRate = {1, 3};
    _options.addressRate = {1000, 1000};
    // The burst of three passes the limiter and gets the ordinary 404, as no profile exists; the
    // fourth request finds the bucket empty.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device("GET", "/users/dev-1/").status, 404) << i;
    Response limited = device("GET", "/users/dev-1/");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(errorOf(limited), "rate limited");
    // At one token a second, an empty bucket needs one second for the next request, and the header
    // says so.
    EXPECT_EQ(limited.headers.at("Retry-After"), "1");
    // Another device is not held back, and the bucket refills with time.
    EXPECT_EQ(device("GET", "/users/dev-2/", {}, 'B').status, 404);
    // One second brings one token: the first request spends it and the second is refused again.
    _now = _now + 1.0;
    EXPECT_EQ(device("GET", "/users/dev-1/").status, 404);
    EXPECT_EQ(device("GET", "/users/dev-1/").status, 429);
}

TEST_P(ServiceTest, AddressRateLimitCoversEveryRoute) {
    _options.addressRate = {1, 2};
    // Health checks and unknown paths draw on the address bucket too. With a burst of two the
    // third request is refused, although none of them names a device, and another address has its
    // own bucket.
    EXPECT_EQ(call("GET", "/healthz", {}, {}, "10.0.0.7").status, 200);
    EXPECT_EQ(call("GET", "/nowhere", {}, {}, "10.0.0.7").status, 404);
    EXPECT_EQ(call("GET", "/healthz", {}, {}, "10.0.0.7").status, 429);
    EXPECT_EQ(call("GET", "/healthz", {}, {}, "10.0.0.8").status, 200);
    // Exactly one request was refused above, and it is counted under the address scope.
    EXPECT_NE(service().metrics().render().find("keno_rate_limited_total{scope=\"address\"} 1"),
              std::string::npos);
}

TEST_P(ServiceTest, MalformedTargetsAndUnknownRoutes) {
    struct Case {
        std::string target;
        std::string method;
        int status;
    };
    // Broken escapes in the path or the query, an encoded NUL and a missing leading slash are 400,
    // judged before any route is looked up. A well-formed path that no route has is 404, and a
    // known path with the wrong method is 405.
    for (const Case& c : {Case{"/games/Velmora%2Keno/users/dev-1/", "GET", 400},
                          Case{"/games/Velmora%zzKeno/users/dev-1/", "GET", 400},
                          Case{"/games/Velmora%20Keno/users/dev-1/%", "GET", 400},
                          Case{"/games/Velmora%20Keno/users/dev%00/", "GET", 400},
                          Case{"/games/Velmora%20Keno/versions/1/?platform=%g1", "GET", 400},
                          Case{"games/Velmora%20Keno/users/dev-1/", "GET", 400},
                          Case{"/games/Velmora%20Keno/nothing/dev-1/", "GET", 404},
                          Case{"/games/Other/users/dev-1/", "GET", 404}, Case{"/", "GET", 404},
                          Case{"/games/Velmora%20Keno/users/dev-1/", "DELETE", 405}}) {
        Response r = call(c.method, c.target, {}, "Device " + secretFor('A'));
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        EXPECT_FALSE(r.body.value("success", true)) << c.target;
        // Whatever goes wrong, the client gets a body with success false and a reason it can read.
        EXPECT_FALSE(errorOf(r).empty()) << c.target;
    }
    // The space may come unencoded, and an encoded letter is the letter.
    EXPECT_EQ(call("GET", "/games/Velmora Keno/users/dev-1/", {}, "Device " + secretFor('A')).status, 404);
    // "%65" is 'e'. A 404 alone could also mean an unknown route; the text "no profile" proves
    // that the profile route was reached.
    EXPECT_EQ(errorOf(call("GET", "/games/Velmora%20K%65no/users/dev-1/", {}, "Device " + secretFor('A'))),
              "no profile");
}

TEST_P(ServiceTest, AdminRoutesNeedTheTokenAndVanishWithoutOne) {
    EXPECT_EQ(call("GET", "/admin/inbox", {}, std::string("Bearer ") + kAdminToken).status, 200);
    EXPECT_EQ(call("GET", "/admin/inbox", {}, "Bearer wrong-token").status, 401);
    // A valid device secret opens nothing here: admin routes take the bearer token and no other
    // scheme.
    EXPECT_EQ(call("GET", "/admin/inbox", {}, "Device " + secretFor('A')).status, 401);
    EXPECT_EQ(call("GET", "/admin/inbox").status, 401);

    _options.adminToken.clear();
    // A second service on the same storage, because the first was built while the token was still
    // set. Without a token the route answers 404 like an unknown path, and not 401, so its
    // existence does not show.
    server::Service closed(storage(), _options);
    Response hidden = closed.handle(Request::make("GET", "/admin/inbox", {{"authorization", "Bearer "}}));
    EXPECT_EQ(hidden.status, 404);
}

TEST_P(ServiceTest, HealthAndMetricsReportRoutesByPattern) {
    Response health = call("GET", "/healthz");
    EXPECT_EQ(health.body, Json::parse(R"({"success":true,"storage":"ok"})"));
    device("GET", "/users/dev-1/");
    device("GET", "/users/dev-2/", {}, 'B');

    Response metrics = call("GET", "/metrics");
    // The metrics are plain text and not JSON, so the helper that parses replies leaves them in
    // `text`.
    ASSERT_TRUE(metrics.text);
    EXPECT_EQ(metrics.status, 200);
    const std::string& text = *metrics.text;
    // The two requests for dev-1 and dev-2 fall under one label, the route's pattern, and are
    // counted together as 2. Labels made from real paths would grow with the number of devices.
    EXPECT_NE(text.find(R"(keno_http_requests_total{route="/games/Velmora Keno/users/{device}/",)"
                        R"(method="GET",status="404"} 2)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(keno_http_request_duration_seconds_count{route="/healthz"} 1)"),
              std::string::npos);
    EXPECT_NE(text.find("keno_storage_errors_total 0"), std::string::npos);
    // Device ids never become label values.
    EXPECT_EQ(text.find("dev-1"), std::string::npos);
}

TEST_P(ServiceTest, HandleAndHandleAsyncGiveTheSameReplies) {
    // Two devices walked through the same steps, one the blocking way, one the way the front asks.
    auto steps = [this](const std::string& id) {
        std::vector<std::string> seen;
        auto note = [&seen](const Response& r) { seen.push_back(std::to_string(r.status) + " " + r.body.dump()); };
        note(device("GET", "/users/" + id + "/"));
        note(putProfile(id, profile(5)));
        note(putProfile(id, profile(6, {{"claimedBroadcasts", "[1,2]"}, {"version", 7}})));
        note(putProfile(id, profile(4)));
        note(device("PUT", "/users/" + id + "/?platform=android", "{not json"));
        note(putProfile(id, profile(7), 'B'));
        Response back = device("GET", "/users/" + id + "/");
        // The server sets this date at the first save, so the two walks could differ in it by a
        // second.
        back.body["player"].erase("loyaltyStartDate");
        note(back);
        return seen;
    };
    // Both walks go through the same service and storage; the flag changes just the entry point
    // that call() uses.
    _blocking = true;
    std::vector<std::string> blocking = steps("dev-blocking");
    _blocking = false;
    EXPECT_EQ(steps("dev-queued"), blocking);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest,
                         ::testing::Values(TestDatabase::SQLITE, TestDatabase::POSTGRES),
                         [](const auto& info) { return info.param; });

// A database that fails every call, as one does while it is down.
class BrokenStorage : public server::Storage {
public:
    // Marked noreturn so that the overrides below can have a return type and still consist of this
    // one call.
    [[noreturn]] static void fail() { throw server::StorageError("database is locked"); }
    std::optional<server::StoredProfile> getProfile(const std::string&) override { fail(); }
    server::PutResult putProfile(const std::string&, const std::string&, long long, bool) override { fail(); }
    void pushProfile(const std::string&, const std::string&, long long) override { fail(); }
    server::SecretCheck bindOrCheckSecret(const std::string&, const server::SecretHash&) override { fail(); }
    bool recordPurchase(const std::string&, const std::string&, const std::string&) override { fail(); }
    std::vector<server::PurchaseRecord> listPurchases(const std::optional<std::string>&, int) override {
        fail();
    }
    long long createBroadcast(const std::optional<std::string>&, const std::string&, long long,
                              long long) override {
        fail();
    }
    std::optional<server::Broadcast> claimBroadcast(const std::string&) override { fail(); }
    std::vector<server::BroadcastRecord> listBroadcasts(int) override { fail(); }
    long long addSupportMessage(const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) override {
        fail();
    }
    std::vector<server::SupportMessage> listSupportMessages(int) override { fail(); }
    void updateAccount(const std::string&, const server::AccountUpdate&) override { fail(); }
    std::optional<server::Account> getAccount(const std::string&) override { fail(); }
    std::vector<server::Account> listPushAccounts() override { fail(); }
    void setVersionRules(const std::string&, const server::VersionRules&) override { fail(); }
    std::optional<server::VersionRules> getVersionRules(const std::string&) override { fail(); }
    long long publishChallenges(const std::optional<std::string>&, bool, const std::string&) override {
        fail();
    }
    std::optional<server::ChallengeSet> getChallenges(long long, bool) override { fail(); }
    std::vector<server::ChallengeSet> listChallengeSets(int) override { fail(); }
    // Reports the failure by its result and does not throw, so the health route is tested on its
    // other way of learning that the storage is down.
    bool healthCheck() override { return false; }
};

TEST(ServiceStorageFailure, AnswersFiveHundredAndCountsTheError) {
    auto previous = server::Log::setSink([](server::LogLevel, std::string_view) {});
    BrokenStorage broken;
    server::Service service(broken);
    // The request is valid in itself, so the 500 comes from the storage's exception, which the
    // service catches and turns into a reply.
    Response r = service.handle(
        Request::make("GET", kGame + "/users/dev-1/", {{"authorization", "Device " + secretFor('A')}}));
    EXPECT_EQ(r.status, 500);
    // The client reads a general text; the exception's own message, "database is locked", is not
    // passed on.
    EXPECT_EQ(r.body, Json::parse(R"({"success":false,"error":"storage error"})"));
    Response health = service.handle(Request::make("GET", "/healthz"));
    // The health route answers 503 and not 500, so a monitor can tell a storage that is down from
    // a request that failed.
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body["error"], "storage unavailable");
    // One for the failed profile request and one for the failed health check.
    EXPECT_EQ(service.metrics().storageErrors(), 2u);
    server::Log::setSink(previous);
}

}  // namespace
