/*
 * Pins down what the game-server client sends and how it reports each kind of answer. Tables of
 * operations and replies are crossed, so the same outcome rules are checked for each JSON call;
 * further tests cover paths, bodies, headers, server choice and the secrecy of the device
 * credential. A call only queues its request: callbacks run when the world advances a frame, so
 * tests script the reply, call, advance and then look at the recorded outcome. An aborted request,
 * or one that was not valid to send, reports nothing at all.
 */
#include "online/OnlineTestSupport.h"

#include "app/AppSettings.h"
#include "app/MainGame.h"
#include "engine/Log.h"
#include "online/OfflineHttpClient.h"
#include "ui/PopupTestSupport.h"
#include "util/SoundManager.h"
#include "wire/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using engine::FakeHttpClient;
using engine::HttpResponse;
using engine::HttpState;

namespace {

// What a request's callbacks reported.
struct Outcome {
    // NONE is the expected result for an aborted request, so it differs from both a success and an
    // error.
    enum Kind { NONE, COMPLETED, ERROR } kind = NONE;
    std::string code;
    std::string text;
    int calls = 0;

    // The returned callback captures this object by pointer, so the outcome must stay alive and in
    // place until the request is over or aborted.
    VelmoraWebServices::OnRequestError onError() {
        return [this](const std::string& c, const std::string& t) {
            kind = ERROR;
            code = c;
            text = t;
            ++calls;
        };
    }
    void completed() {
        kind = COMPLETED;
        ++calls;
    }
};

// A service call under a name for the trace, with its success callback, whatever its arguments,
// reduced to completed(). That lets one table of replies serve calls of different shapes.
struct Operation {
    const char* name;
    std::function<WebRequest(VelmoraWebServices&, Outcome&)> call;
};

// The calls that share the common outcome rules. getTimedChallenges reports other codes and
// getData hands over raw bytes, so both are tested on their own.
std::vector<Operation> jsonOperations() {
    return {
        {"restorePlayer",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.restorePlayer([&o](const velmora::data::UserInfo&) { o.completed(); }, o.onError());
         }},
        {"savePlayer",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.savePlayer(
                 "{}", [&o] { o.completed(); }, o.onError());
         }},
        {"savePurchase",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.savePurchase(
                 {}, [&o] { o.completed(); }, o.onError());
         }},
        {"checkBroadcasts",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.checkBroadcasts([&o](const std::string&, const std::string&, const std::string&,
                                           const std::optional<wire::Broadcast>&) { o.completed(); },
                                      o.onError());
         }},
        {"sendSupportMessage",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.sendSupportMessage(
                 {}, [&o] { o.completed(); }, o.onError());
         }},
        {"sendAccountUpdateMessage",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.sendAccountUpdateMessage([&o] { o.completed(); }, o.onError());
         }},
        {"checkVersion",
         [](VelmoraWebServices& s, Outcome& o) {
             return s.checkVersion([&o](const wire::VersionCheckMessageResponse&) { o.completed(); },
                                   o.onError());
         }},
    };
}

// Kept out of the common list because a refusal carries the server's own code here, and a
// malformed body has a fixed text as its code.
Operation timedChallenges() {
    return {"getTimedChallenges", [](VelmoraWebServices& s, Outcome& o) {
                return s.getTimedChallenges(
                    [&o](const wire::TimedChallengeMessageResponse&) { o.completed(); }, o.onError());
            }};
}

// Builds a response in which state and status are independent, which allows a timeout that already
// had a status of 200.
HttpResponse reply(HttpState state, int status, std::string body) {
    HttpResponse response;
    response.state = state;
    response.statusCode = status;
    response.body = std::move(body);
    return response;
}

// Carries a readable player as well as the success flag, because restorePlayer treats a reply
// without one as an error.
constexpr const char* kAccepted = R"({"success":true,"player":{"coins":5}})";
// Not JSON, so an error status with this body also has to write one malformed-JSON line to the
// log.
constexpr const char* kHtml = "<html><body>Internal error</body></html>";

struct OutcomeCase {
    const char* what;
    HttpResponse response;
    Outcome::Kind kind;
    std::string code;
    // Nullopt: any text, as long as there is one (parse descriptions).
    std::optional<std::string> text;
    // How many log lines about malformed JSON the case must leave. They are expected for an error
    // status with an unreadable, non-empty body, but not for a bad body under status 200.
    int malformedLines = 0;
};

// With a finished request, 200, 201 and 304 are read as JSON and then judged by the success flag.
// Other statuses give the status as code and the JSON error, or failing that the whole body, as
// text. Without a finished request the status does not count: a timeout that carries 200 and an
// accepted body is still a server error.
std::vector<OutcomeCase> standardCases() {
    const auto F = HttpState::FINISHED;
    return {
        {"200 accepted", reply(F, 200, kAccepted), Outcome::COMPLETED, "", "", 0},
        {"201 accepted", reply(F, 201, kAccepted), Outcome::COMPLETED, "", "", 0},
        {"304 counts as success", reply(F, 304, kAccepted), Outcome::COMPLETED, "", "", 0},
        {"200 refused with error", reply(F, 200, R"({"success":false,"error":"e"})"), Outcome::ERROR, "200",
         "e"},
        {"200 refused without error", reply(F, 200, R"({"success":false})"), Outcome::ERROR, "200", ""},
        {"200 empty body", reply(F, 200, ""), Outcome::ERROR, "200", std::nullopt},
        {"200 not JSON", reply(F, 200, "oops"), Outcome::ERROR, "200", std::nullopt},
        {"200 not an object", reply(F, 200, "[1,2]"), Outcome::ERROR, "200", std::nullopt},
        {"200 success of the wrong type", reply(F, 200, R"({"success":"yes"})"), Outcome::ERROR, "200",
         std::nullopt},
        {"404 JSON error", reply(F, 404, R"({"success":false,"error":"x"})"), Outcome::ERROR, "404", "x"},
        {"401 unauthorized", reply(F, 401, R"({"success":false,"error":"unauthorized"})"), Outcome::ERROR,
         "401", "unauthorized"},
        {"500 not JSON", reply(F, 500, kHtml), Outcome::ERROR, "500", kHtml, 1},
        {"500 JSON without error", reply(F, 500, R"({"success":false})"), Outcome::ERROR, "500",
         R"({"success":false})"},
        {"503 empty", reply(F, 503, ""), Outcome::ERROR, "503", ""},
        {"302 is not followed", reply(F, 302, "moved"), Outcome::ERROR, "302", "moved", 1},
        {"transport error", reply(HttpState::ERROR, 0, ""), Outcome::ERROR, "SERVER ERROR",
         "Could not contact server"},
        {"timed out", reply(HttpState::TIMED_OUT, 0, ""), Outcome::ERROR, "SERVER ERROR",
         "Could not contact server"},
        {"timed out after a status", reply(HttpState::TIMED_OUT, 200, kAccepted), Outcome::ERROR,
         "SERVER ERROR", "Could not contact server"},
        {"aborted", reply(HttpState::ABORTED, 0, ""), Outcome::NONE, "", ""},
    };
}

class WebServicesTest : public OnlineTest {
protected:
    // Sends the operation against a scripted answer and returns what its callbacks said.
    Outcome run(const Operation& operation, const HttpResponse& response) {
        // Replies scripted for a URL by an earlier case are dropped, so the handler answers
        // whatever the operation asks for.
        http.clearResponses();
        http.setHandler([response](const engine::HttpRequest&) { return response; });
        Outcome outcome;
        WebRequest request = operation.call(*services(), outcome);
        EXPECT_TRUE(request.sent()) << operation.name;
        // Callers may rely on the call returning before any callback runs, so the count must still
        // be zero here.
        EXPECT_EQ(outcome.calls, 0) << operation.name << ": a callback ran inside the call";
        // The second frame gives a repeated callback the chance to show up in the count.
        world.advanceFrames(2);
        // Returned by value, which is fine only because the callbacks pointing at the local object
        // have already run or been dropped.
        return outcome;
    }

    static int malformedLines(const LogCapture& log) {
        int n = 0;
        for (const auto& line : log.lines) {
            // Only error lines that begin with this text count; a mention further along in a line
            // does not.
            if (line.level == engine::LogLevel::ERROR && line.text.find("Malformed JSON error:") == 0) ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(WebServicesTest, EveryJsonOperationFollowsTheOutcomeRules) {
    for (const Operation& operation : jsonOperations()) {
        for (const OutcomeCase& c : standardCases()) {
            // A new capture for each case, so the count of malformed lines starts from zero.
            LogCapture log;
            const Outcome outcome = run(operation, c.response);
            SCOPED_TRACE(std::string(operation.name) + ": " + c.what);
            EXPECT_EQ(outcome.kind, c.kind);
            // Exactly one callback for a success or an error, and none for an abort.
            EXPECT_EQ(outcome.calls, c.kind == Outcome::NONE ? 0 : 1);
            if (c.kind == Outcome::ERROR) {
                EXPECT_EQ(outcome.code, c.code);
                // Parse descriptions are the parser's own wording, so for those cases it is enough
                // that some text arrives.
                if (c.text) {
                    EXPECT_EQ(outcome.text, *c.text);
                } else {
                    EXPECT_FALSE(outcome.text.empty());
                }
            }
            EXPECT_EQ(malformedLines(log), c.malformedLines);
        }
    }
}

TEST_F(WebServicesTest, TimedChallengesReportTheServersCodeAndTheirOwnMalformedText) {
    const auto F = HttpState::FINISHED;
    // The first case would give "200" as its code in the common operations; here it gives the
    // server's "c". A 404 still reports the HTTP status, even though its body has a code too.
    std::vector<OutcomeCase> cases = {
        {"refused with a code", reply(F, 200, R"({"success":false,"code":"c","error":"e"})"), Outcome::ERROR,
         "c", "e"},
        {"not JSON", reply(F, 200, "garbage"), Outcome::ERROR, "ERROR: Malformed JSON! Ignoring message.",
         std::nullopt},
        {"empty", reply(F, 200, ""), Outcome::ERROR, "ERROR: Malformed JSON! Ignoring message.",
         std::nullopt},
        {"404 JSON error", reply(F, 404, R"({"success":false,"code":"c","error":"x"})"), Outcome::ERROR,
         "404", "x"},
        {"500 not JSON", reply(F, 500, kHtml), Outcome::ERROR, "500", kHtml, 1},
        {"accepted", reply(F, 200, R"({"success":true})"), Outcome::COMPLETED, "", ""},
        {"transport error", reply(HttpState::ERROR, 0, ""), Outcome::ERROR, "SERVER ERROR",
         "Could not contact server"},
        {"aborted", reply(HttpState::ABORTED, 0, ""), Outcome::NONE, "", ""},
    };
    for (const OutcomeCase& c : cases) {
        LogCapture log;
        const Outcome outcome = run(timedChallenges(), c.response);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == Outcome::ERROR) {
            EXPECT_EQ(outcome.code, c.code);
            if (c.text) {
                EXPECT_EQ(outcome.text, *c.text);
            } else {
                EXPECT_FALSE(outcome.text.empty());
            }
        }
        // An unreadable body under status 200 is told through the error code and writes no line of
        // this kind; only the 500 case does.
        EXPECT_EQ(malformedLines(log), c.malformedLines);
    }
}

TEST_F(WebServicesTest, RepliesDeliverTheirFields) {
    // The app's 2.10.1 appears in the path as 2101. Replies are tied to full URLs, so a changed
    // path would leave the request without its reply.
    http.setResponse("GET", std::string(kGame) + "/challenges/2101/?platform=android&drafts=false",
                     FakeHttpClient::finished(
                         200, R"({"success":true,"version":"7","challenges":[{"id":"a"},{"id":"b"}]})"));
    http.setResponse("GET", std::string(kGame) + "/versions/2101/?platform=android",
                     FakeHttpClient::finished(200, R"({"success":true,"versionAction":3,"jsonAction":1,
                         "json_config":{"success":true,"tovoCrossPromo":true},"md5":"abc"})"));
    // The consent flag travels as the text "1", not as a boolean, and is passed on in that form.
    http.setResponse(
        "GET", std::string(kGame) + "/broadcasts/dev1/",
        FakeHttpClient::finished(200, R"({"success":true,"showName":"Ann","email":"a@b.c","optIn":"1",
                         "broadcast":{"msg":"Hello","attached":"{\"coins\":500,\"powerups\":0}"}})"));
    http.setResponse("GET", std::string(kGame) + "/users/dev1/",
                     FakeHttpClient::finished(200, R"({"success":true,"player":{"username":"Ann","coins":777,
                         "plays":40,"unknownKey":1}})"));

    std::optional<wire::TimedChallengeMessageResponse> challenges;
    std::optional<wire::VersionCheckMessageResponse> version;
    std::vector<std::string> account;
    std::optional<wire::Broadcast> broadcast;
    int coins = 0;
    std::string name;
    // Four requests are under way at once and one frame delivers them all, each to its own
    // callback. The responses are copied out because the tests look at them after the callbacks
    // have returned.
    services()->getTimedChallenges([&](const auto& r) { challenges = r; }, nullptr);
    services()->checkVersion([&](const auto& r) { version = r; }, nullptr);
    services()->checkBroadcasts(
        [&](const std::string& u, const std::string& e, const std::string& o,
            const std::optional<wire::Broadcast>& b) {
            account = {u, e, o};
            broadcast = b;
        },
        nullptr);
    // The player is handed over by reference, so the values needed later are read inside the
    // callback.
    services()->restorePlayer(
        [&](const velmora::data::UserInfo& player) {
            coins = player.Coins();
            name = player.Name();
        },
        nullptr);
    frame();

    // An empty optional must stop the test before it is dereferenced below.
    ASSERT_TRUE(challenges);
    EXPECT_EQ(challenges->version, "7");
    ASSERT_EQ(challenges->challenges.size(), 2u);
    EXPECT_EQ(challenges->challenges[1]["id"], "b");
    ASSERT_TRUE(version);
    // The numbers 3 and 1 in the reply arrive as enum values.
    EXPECT_EQ(version->versionAction, wire::VersionCheckAction::FORCE_UPDATE);
    EXPECT_EQ(version->jsonAction, wire::JsonVersionCheckAction::UPDATE_NEEDED);
    EXPECT_TRUE(version->json_config.tovoCrossPromo);
    EXPECT_EQ(account, (std::vector<std::string>{"Ann", "a@b.c", "1"}));
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(broadcast->Msg(), "Hello");
    // The attachment was JSON text within the message and has been parsed by the time it is read
    // here.
    ASSERT_TRUE(broadcast->Attached());
    EXPECT_EQ(broadcast->Attached()->Coins(), 500);
    // The unknown key in the player object did not stop the known ones from being read.
    EXPECT_EQ(coins, 777);
    EXPECT_EQ(name, "Ann");
}

TEST_F(WebServicesTest, ABroadcastReplyWithoutABroadcastGivesNone) {
    // A missing broadcast and an explicit null have to mean the same.
    for (const char* body : {R"({"success":true})", R"({"success":true,"broadcast":null})"}) {
        http.clearResponses();
        http.setResponse("GET", std::string(kGame) + "/broadcasts/dev1/",
                         FakeHttpClient::finished(200, body));
        bool called = false;
        // Filled beforehand, so the test passes only if the callback really hands over an empty
        // value.
        std::optional<wire::Broadcast> broadcast = wire::Broadcast{"stale", ""};
        services()->checkBroadcasts(
            [&](const std::string&, const std::string&, const std::string&,
                const std::optional<wire::Broadcast>& b) {
                called = true;
                broadcast = b;
            },
            nullptr);
        frame();
        EXPECT_TRUE(called) << body;
        EXPECT_FALSE(broadcast) << body;
    }
}

// The merge would take an empty or half-read profile for the server's copy and overwrite the player.
TEST_F(WebServicesTest, ARestoreWithoutAReadableProfileIsAnError) {
    // Four ways to have no usable profile: missing, null, an array in place of an object, and a
    // field of the wrong type. The last one shows that a single bad field rejects the profile as a
    // whole.
    for (const char* body :
         {R"({"success":true})", R"({"success":true,"player":null})", R"({"success":true,"player":[1]})",
          R"({"success":true,"player":{"coins":"lots"}})"}) {
        http.clearResponses();
        http.setResponse("GET", std::string(kGame) + "/users/dev1/", FakeHttpClient::finished(200, body));
        Outcome outcome;
        services()->restorePlayer([&](const velmora::data::UserInfo&) { outcome.completed(); },
                                  outcome.onError());
        frame();
        EXPECT_EQ(outcome.kind, Outcome::ERROR) << body;
        // The request itself went well, so the code is the HTTP status even though the outcome is
        // an error.
        EXPECT_EQ(outcome.code, "200") << body;
    }
}

TEST_F(WebServicesTest, AnAbortedRequestCallsNeitherCallback) {
    // Holds the reply back, so that the abort comes after sending but before anything is
    // delivered.
    http.setHoldResponses(true);
    http.setHandler([](const engine::HttpRequest&) { return FakeHttpClient::finished(200, kAccepted); });
    Outcome outcome;
    WebRequest request = services()->savePlayer(
        "{}", [&] { outcome.completed(); }, outcome.onError());
    request.abort();
    // The reply is let go only now; a client that had merely delayed its callbacks would run one
    // in the frames that follow.
    http.releaseAll();
    world.advanceFrames(3);
    EXPECT_EQ(outcome.calls, 0);
}

TEST_F(WebServicesTest, MissingCallbacksDropTheOutcome) {
    // A 500 takes the error path of savePlayer, while getData takes its success path with the same
    // reply; the null callbacks are thus met on both.
    http.setHandler([](const engine::HttpRequest&) { return FakeHttpClient::finished(500, kHtml); });
    services()->savePlayer("{}", nullptr, nullptr);
    services()->getData("http://127.0.0.1:9/x", nullptr, nullptr);
    EXPECT_NO_FATAL_FAILURE(world.advanceFrames(2));
    EXPECT_EQ(http.sentCount(), 2u);
}

// One service call with the exact request it should produce. The body is compared as text, so the
// order of keys and the spacing are part of the expectation.
struct PathCase {
    const char* name;
    std::function<WebRequest(VelmoraWebServices&)> call;
    const char* method;
    std::string url;
    // Nullopt: no body.
    std::optional<std::string> body;
};

TEST_F(WebServicesTest, PathsMethodsBodiesAndHeaders) {
    // 0.99f is 0.9900000095 when widened to a double; the expected body has 0.99, so the cost must
    // be written with the precision of a float.
    wire::PurchaseContext purchase{"GPA.1", "coins_pack_1", 1, 0.99f, false};
    // The quotes inside the message check that the text is escaped in the body.
    wire::SupportMessageContext support{"dev1", "Ann", "ann@example.com", "Help \"me\"", true};
    const std::string g = kGame;
    // Calls that write player data or purchases name the platform in the query, as do the version
    // and challenge checks; the other paths carry none. The savePlayer text keeps its space after
    // the colon, which shows that the body is passed on untouched and not written anew.
    std::vector<PathCase> cases = {
        {"restorePlayer", [](VelmoraWebServices& s) { return s.restorePlayer(nullptr, nullptr); }, "GET",
         g + "/users/dev1/", std::nullopt},
        {"savePlayer",
         [](VelmoraWebServices& s) { return s.savePlayer(R"({"coins": 5})", nullptr, nullptr); }, "PUT",
         g + "/users/dev1/?platform=android", R"({"coins": 5})"},
        {"savePurchase", [&](VelmoraWebServices& s) { return s.savePurchase(purchase, nullptr, nullptr); },
         "PUT", g + "/purchases/dev1/?platform=android",
         R"({"order_number":"GPA.1","purchased":"coins_pack_1","qty":1,"cost":0.99,"hacked":false})"},
        {"checkBroadcasts", [](VelmoraWebServices& s) { return s.checkBroadcasts(nullptr, nullptr); }, "GET",
         g + "/broadcasts/dev1/", std::nullopt},
        {"sendSupportMessage",
         [&](VelmoraWebServices& s) { return s.sendSupportMessage(support, nullptr, nullptr); }, "POST",
         g + "/messages/",
         R"({"id":"dev1","name":"Ann","email":"ann@example.com","msg":"Help \"me\"","isOstra":true})"},
        {"sendAccountUpdateMessage",
         [](VelmoraWebServices& s) { return s.sendAccountUpdateMessage(nullptr, nullptr, true); }, "PUT",
         g + "/messages/dev1",
         R"({"name":"","dname":"Test Device - Test OS 1.0","email":"","optIn":"","push_notif":{"token":"","opt_out":false,"extra":false}})"},
        {"checkVersion", [](VelmoraWebServices& s) { return s.checkVersion(nullptr, nullptr); }, "GET",
         g + "/versions/2101/?platform=android", std::nullopt},
        {"getTimedChallenges", [](VelmoraWebServices& s) { return s.getTimedChallenges(nullptr, nullptr); },
         "GET", g + "/challenges/2101/?platform=android&drafts=false", std::nullopt},
        {"getData",
         [](VelmoraWebServices& s) { return s.getData(std::string(kGame) + "/x.png", nullptr, nullptr); },
         "GET", g + "/x.png", std::nullopt},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty record, so the last request below can only come from this case.
        http.clearRequests();
        WebRequest request = c.call(*services());
        ASSERT_TRUE(request.sent());
        auto sent = http.lastRequest();
        ASSERT_TRUE(sent);
        // The handle given to the caller and the request in the client must be the same one, or an
        // abort would hit the wrong request.
        EXPECT_EQ(sent->id, request.id());
        EXPECT_EQ(sent->request.method, c.method);
        EXPECT_EQ(sent->request.url, c.url);
        // A request without a body is expected to carry an empty one.
        EXPECT_EQ(sent->request.body, c.body.value_or(""));
        EXPECT_DOUBLE_EQ(sent->request.connectTimeoutSeconds, 10.0);
        EXPECT_DOUBLE_EQ(sent->request.timeoutSeconds, 10.0);
        EXPECT_TRUE(sent->request.proxy.empty());
        // The whole header list is compared, so an additional header fails the case. GET requests
        // carry the content type too.
        const engine::HttpHeaders expected = {{"Content-Type", "application/json"},
                                              {"Authorization", "Device " + testSecret()}};
        EXPECT_EQ(sent->request.headers, expected);
    }
}

TEST_F(WebServicesTest, TheVersionNumberDropsThePoints) {
    struct Case {
        const char* text;
        int number;
    };
    // The digits are joined and read as one number: 2.10.1 gives 2101, and 0.1.0 gives 010, which
    // is 10. Letters or an empty text give 0, and so does the last entry, whose 12345678910 does
    // not fit a 32-bit int.
    for (const Case& c : std::vector<Case>{{"2.10.1", 2101},
                                           {"1.4.2", 142},
                                           {"0.1.0", 10},
                                           {"3", 3},
                                           {"1.2-beta", 0},
                                           {"", 0},
                                           {"1.2.3.4.5.6.7.8.9.10", 0}}) {
        EXPECT_EQ(VelmoraWebServices::parseApplicationVersion(c.text), c.number) << c.text;
    }
    // The version is asked for at each call and not remembered from SetUp, so a change shows in
    // the next request.
    app.versionText = "4.0.12";
    EXPECT_EQ(VelmoraWebServices::applicationVersion(), 4012);
    services()->checkVersion(nullptr, nullptr);
    EXPECT_EQ(http.lastRequest()->request.url, std::string(kGame) + "/versions/4012/?platform=android");
}

TEST_F(WebServicesTest, WithoutADeviceAccountUpdatesAndChallengesStayHome) {
    // Takes away the identity that SetUp loaded; the credentials in the preferences are not read
    // again by the calls below.
    UUIDManager::resetDevice();
    Outcome update;
    Outcome challenges;
    WebRequest a = services()->sendAccountUpdateMessage([&] { update.completed(); }, update.onError());
    WebRequest b =
        services()->getTimedChallenges([&](const auto&) { challenges.completed(); }, challenges.onError());
    // An invalid handle tells the caller that nothing was made to send. Sending it anyway is
    // harmless: the id is 0 and the client sees no request.
    EXPECT_FALSE(a.valid());
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(a.send(), 0u);
    EXPECT_EQ(http.sentCount(), 0u);

    // The others still go out, with an empty device segment.
    services()->restorePlayer(nullptr, nullptr);
    EXPECT_EQ(http.lastRequest()->request.url, std::string(kGame) + "/users//");
    // Refused calls do not report an error either, so a few frames pass before the counts are
    // checked.
    world.advanceFrames(3);
    EXPECT_EQ(update.calls, 0);
    EXPECT_EQ(challenges.calls, 0);
}

TEST_F(WebServicesTest, GetDataHandsOverTheBytesWhateverTheStatus) {
    // 18 characters of text and three raw bytes make 21. The length is given because construction
    // from a bare literal would stop at the zero byte.
    const std::string page("<h1>Not Found</h1>\0\x01\xff", 21);
    // A 404 with a body still reaches the success callback here, unlike in the JSON calls, so
    // users of getData have to recognise a wrong page themselves.
    http.setResponse("GET", "http://127.0.0.1:9000/Badges/b.png", FakeHttpClient::finished(404, page));
    http.setResponse("GET", "http://127.0.0.1:9000/down", FakeHttpClient::failed("connection refused"));
    std::string data;
    Outcome failed;
    services()->getData(
        "http://127.0.0.1:9000/Badges/b.png", [&](const std::string& d) { data = d; }, nullptr);
    services()->getData(
        "http://127.0.0.1:9000/down", [&](const std::string&) { failed.completed(); }, failed.onError());
    frame();
    EXPECT_EQ(data, page);
    // Only a request that got no reply at all takes the error path.
    EXPECT_EQ(failed.kind, Outcome::ERROR);
    EXPECT_EQ(failed.code, "SERVER ERROR");
}

TEST_F(WebServicesTest, GetDataWithoutAutoSendWaitsForTheCaller) {
    http.setResponse("GET", "http://127.0.0.1:9000/a", FakeHttpClient::finished(200, "bytes"));
    std::string data;
    // The false asks for a request that is prepared but not sent; the caller decides when it goes.
    WebRequest request = services()->getData(
        "http://127.0.0.1:9000/a", false, [&](const std::string& d) { data = d; }, nullptr);
    EXPECT_TRUE(request.valid());
    EXPECT_FALSE(request.sent());
    EXPECT_EQ(http.sentCount(), 0u);
    const engine::RequestId id = request.send();
    EXPECT_NE(id, 0u);
    // Sending twice is allowed: the second call returns the id of the first and no further request
    // goes out.
    EXPECT_EQ(request.send(), id);
    EXPECT_EQ(http.sentCount(), 1u);
    frame();
    EXPECT_EQ(data, "bytes");
}

TEST_F(WebServicesTest, TheDeviceSecretGoesOnlyToTheGameServer) {
    // Fetches any URL and gives back the credential it was sent with, or an empty text when the
    // header is missing. The request is left without a scripted reply, as only what was sent
    // matters.
    auto authorization = [&](const std::string& url) {
        services()->getData(url, nullptr, nullptr);
        const auto sent = http.lastRequest();
        for (const auto& h : sent->request.headers) {
            if (h.name == "Authorization") return h.value;
        }
        return std::string();
    };
    EXPECT_EQ(authorization(std::string(kGame) + "/users/dev1/"), "Device " + testSecret());
    // Each address misses in one respect: a path outside the games, a folder that only begins like
    // it, a port that begins with the right digits, another host, another scheme. A plain
    // comparison of the host's leading text would let some of them through.
    for (const char* other : {"http://127.0.0.1:8787/content/Badges/a.png", "http://127.0.0.1:8787/gamesX/a",
                              "http://127.0.0.1:87870/games/a", "http://cdn.example.com/games/a",
                              "https://127.0.0.1:8787/games/a"}) {
        EXPECT_EQ(authorization(other), "") << other;
    }
    // Another server chosen: the credential follows it.
    services()->setBaseUrl("http://127.0.0.1:9999/");
    // The former server loses the credential as soon as the base URL changes.
    EXPECT_EQ(authorization("http://127.0.0.1:8787/games/Velmora%20Keno/users/dev1/"), "");
    EXPECT_EQ(authorization("http://127.0.0.1:9999/games/Velmora%20Keno/users/dev1/"),
              "Device " + testSecret());
}

TEST_F(WebServicesTest, TheSecretNeverReachesTheLog) {
    LogCapture log;
    // Lowered so that the debug lines are written and searched too.
    engine::Log::setMinimumLevel(engine::LogLevel::DEBUG);
    http.setHandler([](const engine::HttpRequest& request) -> std::optional<HttpResponse> {
        // An error status with an unreadable body makes the client log the failure, which is one
        // place where request details could slip in.
        if (request.url.find("/users/") != std::string::npos) return FakeHttpClient::finished(500, kHtml);
        return std::nullopt;  // left pending, which the fake logs
    });
    services()->setBaseUrl("http://keno.example.com");  // plain http to a remote host warns
    services()->savePlayer("{}", nullptr, nullptr);
    services()->checkBroadcasts(nullptr, nullptr);
    // Clearing both the statics and the preferences forces a newly made secret, so the search
    // below covers a stored one and a generated one.
    UUIDManager::resetDevice();
    prefs.deleteAll();
    UUIDManager fresh;
    ASSERT_TRUE(fresh.init());
    services()->checkVersion(nullptr, nullptr);
    world.advanceFrames(2);
    // The level is shared by the whole process, so it is put back for the tests that follow.
    engine::Log::setMinimumLevel(engine::LogLevel::INFO);

    // An empty log would pass the search without proving anything.
    EXPECT_FALSE(log.lines.empty());
    for (const std::string& secret : {testSecret(), UUIDManager::deviceSecret()}) {
        for (const auto& line : log.lines) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
}

TEST_F(WebServicesTest, TheServerComesFromTheFlagThenTheEnvironmentThenTheSettings) {
    ::unsetenv(VelmoraWebServices::SERVER_ENVIRONMENT_VARIABLE);
    // An empty base URL withdraws the one from SetUp, so the next source in line is used: the
    // environment variable, or the settings when that is unset.
    services()->setBaseUrl("");
    EXPECT_EQ(services()->BASE_URL(), std::string(AppSettings::instance()->serverUrl()) + "/games/");
    ::setenv(VelmoraWebServices::SERVER_ENVIRONMENT_VARIABLE, "http://127.0.0.1:7000/", 1);
    // The environment is read at the time of the call, and its trailing slash is not doubled.
    EXPECT_EQ(services()->BASE_URL(), "http://127.0.0.1:7000/games/");
    services()->setBaseUrl("https://keno.example.com");
    // The variable is still set at this point, so the explicit base URL is shown to win over it.
    EXPECT_EQ(services()->BASE_URL(), "https://keno.example.com/games/");
    // The space in the game's name is percent-encoded, as a URL path requires.
    EXPECT_EQ(services()->gameUrl(), "https://keno.example.com/games/Velmora%20Keno");
    ::unsetenv(VelmoraWebServices::SERVER_ENVIRONMENT_VARIABLE);
}

TEST_F(WebServicesTest, TheRatingLinkOpensWithTheSystemOpener) {
    EXPECT_TRUE(services()->openRateURL());
    // The recording opener holds exactly one entry, so the link was opened once and is the one
    // from the settings.
    EXPECT_EQ(app.opened, std::vector<std::string>{AppSettings::instance()->ratingUrl()});
}

TEST_F(WebServicesTest, AccountUpdatesCarryThePlayerOrOnlyTheDeviceAndPushSettings) {
    // The profile is filled before the device-only updates, so the empty name and email in their
    // bodies prove that the player was left out and not merely unset.
    user().setName("Ann");
    user().setEmail("ann@example.com");
    user().setOptIn(true);
    prefs.setString(velmora::system::MainGame::PUSH_NOTIFICATION_SETTINGS_KEY,
                    R"({"token":"stored","opt_out":false,"extra":false})");

    // Token registration before the main scene: the push settings come from the preferences.
    services()->sendAccountUpdateMessage(nullptr, nullptr, true);
    EXPECT_EQ(http.lastRequest()->request.body,
              R"({"name":"","dname":"Test Device - Test OS 1.0","email":"","optIn":"",)"
              R"("push_notif":{"token":"stored","opt_out":false,"extra":false}})");

    {
        // A second world just for the main game object, whose live push settings replace the
        // stored ones while it exists. The block ends its life before the last checks.
        engine::World mainWorld;
        auto* game = mainWorld.instantiate<velmora::system::MainGame>();
        game->pushNotificationsContext().token = "tok-123";
        game->pushNotificationsContext().opt_out = true;
        services()->sendAccountUpdateMessage(nullptr, nullptr, true);
        EXPECT_EQ(http.lastRequest()->request.body,
                  R"({"name":"","dname":"Test Device - Test OS 1.0","email":"","optIn":"",)"
                  R"("push_notif":{"token":"tok-123","opt_out":true,"extra":false}})");
        // Without the flag the same push settings go out, now together with the player's name,
        // address and consent.
        services()->sendAccountUpdateMessage(nullptr, nullptr);
        EXPECT_EQ(
            http.lastRequest()->request.body,
            R"({"name":"Ann","dname":"Test Device - Test OS 1.0","email":"ann@example.com","optIn":"1",)"
            R"("push_notif":{"token":"tok-123","opt_out":true,"extra":false}})");
    }
    SoundManager::clearSettingsSource();
    user().setOptIn(false);
    // Consent has three forms on the wire: "1" for yes, "0" for no and empty when the update is
    // about the device alone.
    EXPECT_EQ(VelmoraWebServices::accountUpdateContext(false).optIn, "0");
}

TEST_F(WebServicesTest, OfflineEveryRequestFailsOnTheNextFrame) {
    OfflineHttpClient offline(world.dispatcher());
    services()->setHttpClient(&offline);
    Outcome outcome;
    services()->checkVersion([&](const auto&) { outcome.completed(); }, outcome.onError());
    // Even without a network the failure waits for the frame, so callers meet the same order of
    // events as with a real request.
    EXPECT_EQ(outcome.calls, 0);
    frame();
    EXPECT_EQ(outcome.kind, Outcome::ERROR);
    EXPECT_EQ(outcome.code, "SERVER ERROR");
    EXPECT_EQ(outcome.text, "Could not contact server");
    // The offline client is a local object and is destroyed before TearDown runs, so the service
    // must drop its pointer here.
    services()->setHttpClient(nullptr);
}

TEST_F(WebServicesTest, WithoutAnInstalledClientRequestsFailAsOffline) {
    // Null is a valid setting and not a crash: the request ends in the same server error as
    // offline.
    services()->setHttpClient(nullptr);
    Outcome outcome;
    services()->restorePlayer([&](const auto&) { outcome.completed(); }, outcome.onError());
    frame();
    EXPECT_EQ(outcome.kind, Outcome::ERROR);
    EXPECT_EQ(outcome.code, "SERVER ERROR");
    // The fake from SetUp is really out of use; the error did not come from it.
    EXPECT_EQ(http.sentCount(), 0u);
}
