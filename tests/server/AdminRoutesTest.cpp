// The live-ops API through the whole service: token check, validation, storage, and what the game
// routes then hand to devices.

#include "server/Replies.h"
#include "server/StorageTestDatabase.h"

#include "server/Log.h"
#include "server/Service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace {

using server::Json;
using server::Request;
using server::Response;

// SetUp gives this token to the service and admin() sends it by default. The log test also
// searches for it in captured lines, so it must be text that would not turn up there by chance.
constexpr const char* kToken = "adm-7f3c1e9a-token";
// device() puts this prefix before its targets, with the space already percent-encoded; admin
// targets go out without it.
const std::string kGame = "/games/Velmora%20Keno";

// The same letter gives the same secret, so a test can speak as one device over several calls and
// as another device by changing the letter.
std::string secretFor(char c) {
    return std::string(43, c);
}

// Each test gets a fresh database and a service built on it. Tests act as the operator through
// admin() and as the game through device(), so what one side writes is checked through the other;
// _storage is read directly only to show that a refused request stored nothing.
class AdminRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        _storage = _database.open(4);
        // A failed open must stop here, because makeService dereferences _storage; a fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(_storage);
        _service = makeService(kToken);
    }

    // Called a second time with an empty token to get a service whose admin routes are off. Both
    // services work on the same _storage.
    std::unique_ptr<server::Service> makeService(std::string token) {
        server::ServiceOptions options;
        options.adminToken = std::move(token);
        options.deviceRate = {1000, 1000};
        options.addressRate = {1000, 1000};
        // The clock stands still, so whatever the service times through it does not depend on how
        // fast a test runs.
        options.clock = [] { return 0.0; };
        return std::make_unique<server::Service>(*_storage, options);
    }

    Response admin(const std::string& method, const std::string& target, const std::string& body = {},
                   const std::string& authorization = std::string("Bearer ") + kToken) {
        server::StringMap headers;
        // An empty string sends no authorization header at all, which is a different case from
        // sending a header with a wrong value.
        if (!authorization.empty()) headers["authorization"] = authorization;
        return replies::asSent(_service->handle(Request::make(method, target, headers, body)));
    }

    // The secret defaults to 'A', the letter the tests use for dev-1; calls for dev-2 pass 'B'.
    Response device(const std::string& method, const std::string& target, const std::string& body = {},
                    char secret = 'A') {
        return replies::asSent(_service->handle(
            Request::make(method, kGame + target, {{"authorization", "Device " + secretFor(secret)}}, body)));
    }

    // Both the status and the flag are needed: a stale profile save is answered with status 200
    // and success false. A body without the flag counts as a failure.
    static bool succeeded(const Response& r) {
        return r.status >= 200 && r.status < 300 && r.body.value("success", false);
    }

    // Members are destroyed in reverse order, so the service goes before the storage it was built
    // on, and the storage before its database. Keep this order.
    storage_test::TestDatabase _database{storage_test::TestDatabase::SQLITE};
    std::unique_ptr<server::Storage> _storage;
    std::unique_ptr<server::Service> _service;
};

// Base document that tests copy and then change. Its plays value matters most: the server reports
// plays as the profile's revision, so saves in these tests are compared against 40.
const Json kProfile = {{"forcePush", false},
                       {"username", "Mira"},
                       {"email", "mira@example.com"},
                       {"optIn", true},
                       {"coins", 5000},
                       {"level", 12},
                       {"plays", 40},
                       {"collections", {{"_timedChallengeProgress", Json::array()}, {"_tags", {"vip"}}}}};

// The body is an owned string because one case builds it with dump(); the method and target point
// at literals.
struct RouteCase {
    const char* method;
    const char* target;
    std::string body;
};

// The order matters: the cases run against one storage, and reading the profile of dev-1 succeeds
// only because the PUT before it stored one. An admin route missing from this list gets no token
// checks.
std::vector<RouteCase> everyRoute() {
    return {
        {"POST", "/admin/broadcasts",
         R"({"device":"dev-1","message":"Thanks for playing","coins":100,"powerups":1})"},
        {"PUT", "/admin/versions/android", R"({"forceBelow":100,"recommendBelow":null,"rewardedBelow":120})"},
        {"PUT", "/admin/challenges", R"({"version":"7","draft":false,"challenges":[]})"},
        {"GET", "/admin/challenges", ""},
        {"GET", "/admin/inbox", ""},
        {"PUT", "/admin/profiles/dev-1", kProfile.dump()},
        {"GET", "/admin/profiles/dev-1", ""},
        {"GET", "/admin/purchases?device=dev-1", ""},
    };
}

TEST_F(AdminRoutesTest, EveryRouteAnswersTheRightTokenRefusesOthersAndHidesWithoutOne) {
    auto hidden = makeService("");
    // Reply for a path that no route serves, kept as the pattern that the switched-off routes must
    // match.
    const Response unknownPath = hidden->handle(Request::make("GET", "/admin/nothing-here"));
    for (const RouteCase& route : everyRoute()) {
        SCOPED_TRACE(std::string(route.method) + " " + route.target);
        // In turn: no header, a wrong token, the right token with a character added, the right
        // token under the wrong scheme, and the scheme without a token.
        for (const std::string& wrong :
             {std::string(), std::string("Bearer wrong-token"), std::string("Bearer ") + kToken + "x",
              std::string("Device ") + kToken, std::string("Bearer")}) {
            // Target and body are the ones accepted further down, so only the authorization can
            // cause the refusal.
            const Response r = admin(route.method, route.target, route.body, wrong);
            EXPECT_EQ(r.status, 401) << wrong;
            EXPECT_EQ(r.body, Json({{"success", false}, {"error", "unauthorized"}}));
        }
        const Response ok = admin(route.method, route.target, route.body);
        EXPECT_TRUE(succeeded(ok)) << ok.status << " " << ok.body.dump();

        // Without a configured token the routes look exactly like paths that do not exist, token or not.
        const Response off = hidden->handle(Request::make(
            route.method, route.target, {{"authorization", std::string("Bearer ") + kToken}}, route.body));
        EXPECT_EQ(off.status, unknownPath.status);
        EXPECT_EQ(off.body, unknownPath.body);
    }
    // The comparisons in the loop would also hold if both sides gave the same wrong answer; this
    // ties them to a real 404.
    EXPECT_EQ(unknownPath.status, 404);
}

TEST_F(AdminRoutesTest, BroadcastReachesItsDeviceOnceAndAnAllDeviceBroadcastReachesEveryone) {
    ASSERT_TRUE(succeeded(device("PUT", "/users/dev-1/?platform=android", kProfile.dump(), 'A')));
    ASSERT_TRUE(succeeded(device("PUT", "/users/dev-2/?platform=android", kProfile.dump(), 'B')));

    const Response one =
        admin("POST", "/admin/broadcasts",
              R"({"device":"dev-1","message":"Sorry about the outage","coins":250,"powerups":2})");
    ASSERT_TRUE(succeeded(one));
    EXPECT_EQ(one.body["device"], "dev-1");
    // A null device has to be written out to address everyone; a body that leaves the key out is
    // refused, as the next test shows.
    const Response all = admin("POST", "/admin/broadcasts", R"({"device":null,"message":"Happy new year"})");
    ASSERT_TRUE(succeeded(all));
    EXPECT_TRUE(all.body["device"].is_null());
    EXPECT_GT(all.body["id"].get<long long>(), one.body["id"].get<long long>());

    // Each gift taken is saved with the profile at once, as the game does.
    std::map<std::string, Json> claimed;
    // Raised before each save, so the first one carries 101. Every save is then above the 40
    // already stored and above the save before it.
    int plays = 100;
    // Plays one round of the game: asks for a broadcast, records its id as claimed, saves the
    // profile and returns the broadcast. Returns a null Json when the reply offers none, and then
    // saves nothing.
    auto next = [&](const char* who, char secret) {
        const Response r = device("GET", std::string("/broadcasts/") + who + "/", "", secret);
        EXPECT_TRUE(succeeded(r));
        if (!r.body.contains("broadcast")) return Json();
        // try_emplace keeps a list that is already there, so a device's second save names both ids
        // it has claimed, not just the latest.
        Json& ids = claimed.try_emplace(who, Json::array()).first->second;
        ids.push_back(r.body["broadcast"]["id"]);
        Json doc = kProfile;
        doc["plays"] = ++plays;
        // The ids travel as a string that holds a JSON array, such as "[1,2]", not as an array.
        doc["claimedBroadcasts"] = ids.dump();
        EXPECT_TRUE(succeeded(device("PUT", std::string("/users/") + who + "/?platform=android", doc.dump(), secret)));
        return r.body["broadcast"];
    };
    const Json first = next("dev-1", 'A');
    EXPECT_EQ(first["msg"], "Sorry about the outage");
    // The attachment is JSON text inside a JSON string, so it has to be parsed a second time.
    const Json gift = Json::parse(first["attached"].get<std::string>());
    EXPECT_EQ(gift["coins"], 250);
    EXPECT_EQ(gift["powerups"], 2);
    // With the first id claimed, the broadcast to all devices comes next; after that one is
    // claimed too, nothing is left.
    EXPECT_EQ(next("dev-1", 'A')["msg"], "Happy new year");
    EXPECT_TRUE(next("dev-1", 'A').is_null());
    // dev-2 is never offered the gift addressed to dev-1; its first round already brings the
    // broadcast to everyone.
    EXPECT_EQ(next("dev-2", 'B')["msg"], "Happy new year");
    EXPECT_TRUE(next("dev-2", 'B').is_null());
}

TEST_F(AdminRoutesTest, BroadcastBodiesThatCouldMisfireAreRefused) {
    // Each body has one fault. 3000000000 does not fit a signed 32-bit integer, and the misspelt
    // "coin" must be refused, or the message would go out without its gift.
    for (const char* body : {
             R"({"message":"no recipient named","coins":5})",
             R"({"device":"dev-1","message":"   "})",
             R"({"device":"dev-1"})",
             R"({"device":"","message":"empty id"})",
             R"({"device":7,"message":"number id"})",
             R"({"device":"dev-1","message":"x","coins":-5})",
             R"({"device":"dev-1","message":"x","coins":2.5})",
             R"({"device":"dev-1","message":"x","powerups":"3"})",
             R"({"device":"dev-1","message":"x","coins":3000000000})",
             R"({"device":"dev-1","message":"x","coin":5})",
             R"(["dev-1","x"])",
             "{not json",
         }) {
        const Response r = admin("POST", "/admin/broadcasts", body);
        EXPECT_EQ(r.status, 400) << body;
        // The defaults here and on the next check are the failing values, so a reply that lacks
        // either key fails the test.
        EXPECT_FALSE(r.body.value("success", true)) << body;
        EXPECT_FALSE(r.body.value("error", "").empty()) << body;
    }
    // Read straight from storage, so a body that was refused but stored anyway would be seen.
    EXPECT_TRUE(_storage->listBroadcasts().empty());
}

TEST_F(AdminRoutesTest, VersionRulesDecideTheClientsVersionAction) {
    const Response set = admin("PUT", "/admin/versions/android",
                               R"({"forceBelow":100,"recommendBelow":140,"rewardedBelow":120})");
    ASSERT_TRUE(succeeded(set));
    EXPECT_EQ(set.body["forceBelow"], 100);
    struct Case {
        const char* version;
        int action;
    } cases[] = {{"99", 3}, {"100", 2}, {"119", 2}, {"120", 1}, {"139", 1}, {"140", 0}, {"2101", 0}};
    for (const Case& c : cases) {
        const Response r = device("GET", std::string("/versions/") + c.version + "/?platform=android");
        EXPECT_EQ(r.body["versionAction"], c.action) << c.version;
    }
    // The rules are replaced as a whole: a rule left out is off.
    ASSERT_TRUE(succeeded(admin("PUT", "/admin/versions/android", R"({"recommendBelow":140})")));
    // The same 99 that gave 3 now gives 1, since only recommendBelow is left.
    EXPECT_EQ(device("GET", "/versions/99/?platform=android").body["versionAction"], 1);

    // Bad platform names come first, then bad values, and last a key that is wrong only in its
    // letter case.
    for (const auto& [target, body] : std::vector<std::pair<std::string, std::string>>{
             {"/admin/versions/Android", "{}"},
             {"/admin/versions/an%2Fdroid", "{}"},
             {"/admin/versions/android", R"({"forceBelow":"1.4.2"})"},
             {"/admin/versions/android", R"({"forceBelow":-1})"},
             {"/admin/versions/android", R"({"forceBelow":1.5})"},
             {"/admin/versions/android", R"({"forcebelow":100})"},
         }) {
        EXPECT_EQ(admin("PUT", target, body).status, 400) << target << " " << body;
    }
    // Still 1, so none of the refused requests touched the stored rules, not even the "{}" bodies,
    // which would have cleared them.
    EXPECT_EQ(device("GET", "/versions/99/?platform=android").body["versionAction"], 1);
}

// A challenge the set check lets through: a goal and a reward for each of the three badge levels.
Json validChallenge(const std::string& id) {
    Json goals = Json::array(), rewards = Json::array();
    for (int level = 0; level < 3; ++level) {
        // Levels 0, 1 and 2 get quantities 100, 200 and 300. Goals are pushed in level order, so a
        // goal's index equals its level, which a later test relies on when it erases one.
        goals.push_back({{"eventName", "spin_count"}, {"displayTitle", "Spin {0} Times"}, {"quantity", 100 * (level + 1)},
                         {"challengeLevel", level}});
        rewards.push_back({{"itemType", "coins"}, {"quantity", 500}, {"challengeLevel", level}});
    }
    return {{"conditions", Json::array()}, {"id", id}, {"displayName", "Spin frenzy"}, {"rewards", rewards},
            {"goals", goals}};
}

TEST_F(AdminRoutesTest, PublishedChallengesAreListedAndServedDraftsOnlyOnRequest) {
    const Json live = {{"version", 142}, {"challenges", Json::array({validChallenge("spin100")})}};
    const Response published = admin("PUT", "/admin/challenges", live.dump());
    ASSERT_TRUE(succeeded(published));
    // The version was sent as the number 142 and comes back as a string.
    EXPECT_EQ(published.body["version"], "142");
    EXPECT_EQ(published.body["count"], 1);
    // The body had no draft key, so a set is published unless it says otherwise.
    EXPECT_EQ(published.body["draft"], false);
    ASSERT_TRUE(succeeded(
        admin("PUT", "/admin/challenges",
              Json{{"version", "143-beta"},
                   {"draft", true},
                   {"challenges", Json::array({validChallenge("win50"), validChallenge("earn")})}}
                  .dump())));

    const Response list = admin("GET", "/admin/challenges");
    ASSERT_TRUE(succeeded(list));
    ASSERT_EQ(list.body["sets"].size(), 2u);
    // The newest set comes first, so the draft stored second is at index 0.
    EXPECT_EQ(list.body["sets"][0]["version"], "143-beta");
    EXPECT_EQ(list.body["sets"][0]["draft"], true);
    EXPECT_EQ(list.body["sets"][1]["challenges"], live["challenges"]);
    EXPECT_GT(list.body["sets"][1]["publishedAt"].get<long long>(), 0);

    const Response served = device("GET", "/challenges/142/?platform=android&drafts=false");
    EXPECT_EQ(served.body["version"], "142");
    EXPECT_EQ(served.body["challenges"], live["challenges"]);
    // With drafts allowed the newer draft is served, although the path still names 142.
    EXPECT_EQ(device("GET", "/challenges/142/?platform=android&drafts=true").body["version"], "143-beta");

    for (const char* body : {
             R"({"version":"1"})",
             R"({"challenges":{"id":"x"}})",
             R"({"challenges":["spin100"]})",
             R"({"challenges":[{"displayName":"no id"}]})",
             R"({"challenges":[{"id":"x","goals":[{"quantity":0}]}]})",
             R"({"challenges":[{"id":"x","goals":[{"eventName":"spin_count"}]}]})",
             R"({"challenges":[{"id":"x","goals":{}}]})",
             R"({"version":true,"challenges":[]})",
             R"({"draft":"yes","challenges":[]})",
         }) {
        EXPECT_EQ(admin("PUT", "/admin/challenges", body).status, 400) << body;
    }
    // Still the two sets from above: no refused body was stored.
    EXPECT_EQ(admin("GET", "/admin/challenges").body["sets"].size(), 2u);
    EXPECT_EQ(admin("GET", "/admin/challenges?limit=1").body["sets"].size(), 1u);
}

TEST_F(AdminRoutesTest, ARefusedSetListsEveryProblemAndAnAcceptedOneItsWarnings) {
    Json broken = validChallenge("spin100");
    // Removes the goal for level 1 and leaves levels 0 and 2. Together with the unknown item type
    // below, this makes two separate problems in the third challenge.
    broken["goals"].erase(1);
    broken["rewards"][0]["itemType"] = "gems";
    Json set = {{"challenges", Json::array({validChallenge("ok"), validChallenge("fine"), broken})}};
    const Response refused = admin("PUT", "/admin/challenges", set.dump());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["success"], false);
    ASSERT_TRUE(refused.body["problems"].is_array());
    const std::vector<std::string> problems = refused.body["problems"];
    EXPECT_NE(std::find(problems.begin(), problems.end(), "challenges[2] (spin100).goals: no goal for badge level 1"),
              problems.end());
    // Exactly two: one for the missing goal and one for the item type, so checking goes on after
    // the first problem and the two sound challenges add none.
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_TRUE(admin("GET", "/admin/challenges").body["sets"].empty()) << "nothing of a refused set is stored";

    Json warned = validChallenge("warned");
    warned["colour"] = "red";
    // The inner braces make an array of one challenge, hence index 0 in the expected warning.
    const Response accepted = admin("PUT", "/admin/challenges", Json{{"challenges", {warned}}}.dump());
    ASSERT_TRUE(succeeded(accepted));
    EXPECT_EQ(accepted.body["warnings"], Json::array({"challenges[0] (warned).colour: unknown key, ignored by the game"}));
}

TEST_F(AdminRoutesTest, InboxListsSupportMessagesNewestFirst) {
    const Json first = {{"id", "dev-1"},
                        {"name", "Mira"},
                        {"email", "mira@example.com"},
                        {"msg", "My coins vanished\nafter the update"},
                        {"isOstra", true}};
    const Json second = {
        {"id", "dev-2"}, {"name", "Tom"}, {"email", ""}, {"msg", "Love it"}, {"isOstra", true}};
    ASSERT_TRUE(succeeded(device("POST", "/messages/", first.dump(), 'A')));
    ASSERT_TRUE(succeeded(device("POST", "/messages/", second.dump(), 'B')));

    const Response inbox = admin("GET", "/admin/inbox");
    ASSERT_TRUE(succeeded(inbox));
    ASSERT_EQ(inbox.body["messages"].size(), 2u);
    const Json& newest = inbox.body["messages"][0];
    // dev-2 wrote last, so its message leads the list.
    EXPECT_EQ(newest["device"], "dev-2");
    const Json& oldest = inbox.body["messages"][1];
    EXPECT_EQ(oldest["device"], "dev-1");
    EXPECT_EQ(oldest["name"], "Mira");
    EXPECT_EQ(oldest["email"], "mira@example.com");
    EXPECT_EQ(oldest["message"], "My coins vanished\nafter the update");
    EXPECT_GT(oldest["createdAt"].get<long long>(), 0);

    // A limit that is out of range or not a number is refused rather than replaced by a default;
    // the empty string sends "limit=" with no value.
    for (const char* limit : {"0", "1001", "abc", "", "-1"}) {
        EXPECT_EQ(admin("GET", std::string("/admin/inbox?limit=") + limit).status, 400) << limit;
    }
}

TEST_F(AdminRoutesTest, PushedProfileReplacesTheDevicesCopyUntilTheDeviceHasTakenIt) {
    ASSERT_TRUE(succeeded(device("PUT", "/users/dev-1/?platform=android", kProfile.dump())));
    // Stores the device name and push token that the account checks below read back.
    device("PUT", "/messages/dev-1",
           R"({"name":"Mira","dname":"Pixel 8 - Android 14","email":"mira@example.com",
        "optIn":"1","push_notif":{"token":"push-token-123","opt_out":false,"extra":false}})");

    Json pushed = kProfile;
    pushed["coins"] = 90000;
    pushed["plays"] = 10;  // lower than the device's: an operator copy wins anyway
    const Response push = admin("PUT", "/admin/profiles/dev-1", pushed.dump());
    ASSERT_TRUE(succeeded(push)) << push.body.dump();
    // The revision is the plays value of the pushed copy, even though the stored one was at 40.
    EXPECT_EQ(push.body["revision"], 10);

    const Response shown = admin("GET", "/admin/profiles/dev-1");
    ASSERT_TRUE(succeeded(shown));
    // The pushed document says forcePush false; the server sets the flag itself to mark a copy the
    // device has not taken yet.
    EXPECT_EQ(shown.body["forcePush"], true);
    EXPECT_EQ(shown.body["revision"], 10);
    EXPECT_EQ(shown.body["player"]["coins"], 90000);
    EXPECT_EQ(shown.body["account"]["deviceName"], "Pixel 8 - Android 14");
    EXPECT_EQ(shown.body["account"]["pushRegistered"], true);
    // The operator learns only that a push token is registered; its text must appear nowhere in
    // the reply.
    EXPECT_EQ(shown.body.dump().find("push-token-123"), std::string::npos);

    const Response restored = device("GET", "/users/dev-1/");
    EXPECT_EQ(restored.body["player"]["forcePush"], true);
    EXPECT_EQ(restored.body["player"]["coins"], 90000);

    // A device that has not restored yet saves its own copy: refused the way the client expects.
    Json ownCopy = kProfile;
    // 41 is above both the device's 40 and the pushed 10, so the refusal comes from the waiting
    // operator copy and not from a low number.
    ownCopy["plays"] = 41;
    const Response refused = device("PUT", "/users/dev-1/?platform=android", ownCopy.dump());
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.body["success"], false);
    EXPECT_EQ(refused.body["error"], "stale revision");
    EXPECT_EQ(admin("GET", "/admin/profiles/dev-1").body["player"]["coins"], 90000);

    // Having taken the operator copy, the device's save carries forcePush and is accepted.
    Json taken = pushed;
    taken["forcePush"] = true;
    taken["plays"] = 11;
    ASSERT_TRUE(succeeded(device("PUT", "/users/dev-1/?platform=android", taken.dump())));
    const Response after = admin("GET", "/admin/profiles/dev-1");
    // The accepted save clears the mark, so later restores no longer force the copy on the device.
    EXPECT_EQ(after.body["forcePush"], false);
    EXPECT_EQ(after.body["revision"], 11);
    EXPECT_EQ(device("GET", "/users/dev-1/").body["player"]["forcePush"], false);
}

TEST_F(AdminRoutesTest, ProfilePushRefusesWhatTheGameCouldNotRead) {
    // Wrong value types come first, then a body that is not an object and one that is not JSON,
    // and last a username of 71680 characters, which is there for its size.
    for (const std::string& body : {
             std::string(R"({"coins":"lots"})"),
             std::string(R"({"level":1.5})"),
             std::string(R"({"collections":{"_tags":[1,2]}})"),
             std::string(R"([1,2,3])"),
             std::string("not json"),
             std::string(R"({"username":")") + std::string(70 * 1024, 'x') + "\"}",
         }) {
        const Response r = admin("PUT", "/admin/profiles/dev-1", body);
        // Either status will do, because the oversized body may be refused for its length before
        // its content is looked at.
        EXPECT_TRUE(r.status == 400 || r.status == 413) << r.status << " " << body.substr(0, 60);
        EXPECT_FALSE(r.body.value("error", "").empty());
    }
    EXPECT_FALSE(_storage->getProfile("dev-1"));

    // %0A decodes to a line break, which is not accepted in a device id even with a valid profile.
    EXPECT_EQ(admin("PUT", "/admin/profiles/dev%0A1", kProfile.dump()).status, 400);
    const Response missing = admin("GET", "/admin/profiles/nobody");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body["success"], false);
    EXPECT_FALSE(missing.body.value("error", "").empty());
}

TEST_F(AdminRoutesTest, PurchasesAreListedForAllDevicesOrOne) {
    auto buy = [&](const char* who, char secret, const char* order) {
        const Json body = {{"order_number", order},
                           {"purchased", "coins_pack_3"},
                           {"qty", 1},
                           {"cost", 4.99},
                           {"hacked", false}};
        // A fatal assertion needs a function returning void, which this lambda is. On failure it
        // leaves only the lambda, and the test carries on.
        ASSERT_TRUE(succeeded(
            device("PUT", std::string("/purchases/") + who + "/?platform=android", body.dump(), secret)));
    };
    buy("dev-1", 'A', "GPA.1111");
    buy("dev-2", 'B', "GPA.2222");
    buy("dev-1", 'A', "GPA.1111");  // the store's retry is counted once

    const Response all = admin("GET", "/admin/purchases");
    ASSERT_TRUE(succeeded(all));
    ASSERT_EQ(all.body["purchases"].size(), 2u);
    // Newest first. The retry did not move GPA.1111 back to the top, so a repeated order keeps its
    // first place.
    EXPECT_EQ(all.body["purchases"][0]["order_number"], "GPA.2222");
    EXPECT_EQ(all.body["purchases"][1]["purchase"]["purchased"], "coins_pack_3");
    EXPECT_EQ(all.body["purchases"][1]["purchase"]["cost"], 4.99);

    const Response one = admin("GET", "/admin/purchases?device=dev-1");
    ASSERT_EQ(one.body["purchases"].size(), 1u);
    EXPECT_EQ(one.body["purchases"][0]["device"], "dev-1");
    // A device without purchases gets an empty list, whereas an unknown profile is answered with
    // 404.
    EXPECT_TRUE(admin("GET", "/admin/purchases?device=dev-9").body["purchases"].empty());
}

TEST_F(AdminRoutesTest, NeitherTheTokenNorABodyReachesTheLog) {
    std::vector<std::string> lines;
    // The sink writes into the local vector by reference, so the previous sink must be back before
    // this test returns. Each line arrives as a view and is copied into a string.
    auto previous =
        server::Log::setSink([&](server::LogLevel, std::string_view line) { lines.emplace_back(line); });
    const server::LogLevel previousLevel = server::Log::minimumLevel();
    // Detailed lines must reach the sink as well, as those are the likeliest to quote a request.
    server::Log::setMinimumLevel(server::LogLevel::DEBUG);
    Json pushed = kProfile;
    pushed["username"] = "Secret-Name-42";
    admin("PUT", "/admin/profiles/dev-1", pushed.dump());
    admin("POST", "/admin/broadcasts", R"({"device":null,"message":"Secret-Gift-Text"})");
    // A rejected token must stay out of the log too. The username, the gift text and this guess
    // all contain "Secret-", so one search covers the three.
    admin("GET", "/admin/inbox", "", "Bearer guess-Secret-Guess");
    // Restored before the assertions: a fatal one returns at once and would leave the sink
    // pointing at a destroyed vector.
    server::Log::setSink(previous);
    server::Log::setMinimumLevel(previousLevel);

    // Without this, a log that captured nothing would pass the loop unchecked.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        EXPECT_EQ(line.find("Secret-"), std::string::npos) << line;
    }
}

}  // namespace
