/*
 * Follows a server broadcast from the request to the popup, the credited gift and the save that
 * reports it. getBroadcast only fetches and passes the result on, while checkBroadcasts also shows
 * the popup, credits the coins and continues its callers once the popup is closed. Replies are
 * scripted per URL, and frames are advanced to let them arrive and the popup fill. The tests share
 * one user, reset here to 1000 coins, so a gift of 500 shows as 1500 and a double credit would
 * show as 2000.
 */
#include "ui/PopupTestSupport.h"

#include "engine/platform/FakeHttpClient.h"
#include "engine/widgets/Label.h"
#include "online/BroadcastPopup.h"
#include "online/OnlineTestSupport.h"
#include "wire/Json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using engine::FakeHttpClient;
using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

constexpr const char* kBroadcasts = "http://127.0.0.1:8787/games/Velmora%20Keno/broadcasts/dev1/";
// The attachment is JSON text inside a JSON string, so its quotes are escaped and it needs a parse
// of its own.
constexpr const char* kWithGift =
    R"({"success":true,"broadcast":{"msg":"Welcome back","attached":"{\"coins\":500,\"powerups\":0}"}})";

class UserInfoBroadcastsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VelmoraWebServices::resetInstance();
        VelmoraWebServices::instance()->setHttpClient(&http);
        VelmoraWebServices::instance()->setBaseUrl("http://127.0.0.1:8787");
        UUIDManager::resetDevice();
        // The pair must be stored before init; the device segment of the broadcast URL comes from
        // it.
        w.preferences.setString(UUIDManager::DEVICE_IDENTITY_KEY, "dev1");
        w.preferences.setString(UUIDManager::DEVICE_SECRET_KEY, testSecret());
        ASSERT_TRUE(identity.init());
        // Requests without a scripted reply of their own, such as profile saves, are accepted.
        http.setHandler(
            [](const engine::HttpRequest&) { return FakeHttpClient::finished(200, R"({"success":true})"); });
        user().setCoins(1000);
    }
    void TearDown() override {
        // Broadcasts still waiting in the static queue would otherwise turn up in the next test.
        BroadcastPopup::clearQueue();
        VelmoraWebServices::resetInstance();
        UUIDManager::resetDevice();
    }

    static UserInfo& user() { return *UserInfo::instance(); }
    BroadcastPopup* popup() const { return w.manager->getOpenPopup<BroadcastPopup>(PopupId::BROADCAST); }
    void answer(int status, const std::string& body) {
        http.setResponse("GET", kBroadcasts, FakeHttpClient::finished(status, body));
    }
    // Bodies of the profile saves sent so far, oldest first; other requests, the broadcast fetch
    // among them, are left out.
    std::vector<std::string> profileSaves() const {
        std::vector<std::string> bodies;
        for (const auto& sent : http.requests()) {
            if (sent.request.method == "PUT" && sent.request.url.find("/users/dev1/") != std::string::npos)
                bodies.push_back(sent.request.body);
        }
        return bodies;
    }

    PopupWorld w;
    // Uses the dispatcher of the popup world, which therefore has to be declared first.
    engine::FakeHttpClient http{w.world.dispatcher()};
    UUIDManager identity;
};

}  // namespace

TEST_F(UserInfoBroadcastsTest, GetBroadcastPassesWhatTheServerHasOrNothing) {
    struct Case {
        const char* what;
        engine::HttpResponse response;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {"a broadcast", FakeHttpClient::finished(200, kWithGift), "Welcome back"},
        {"none", FakeHttpClient::finished(200, R"({"success":true})"), std::nullopt},
        {"refused", FakeHttpClient::finished(200, R"({"success":false,"error":"no"})"), std::nullopt},
        {"server error", FakeHttpClient::finished(500, "oops"), std::nullopt},
        {"offline", FakeHttpClient::failed("refused"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        http.setResponse("GET", kBroadcasts, c.response);
        int calls = 0;
        std::optional<wire::Broadcast> got;
        // Called in the failure cases too, with nullopt, so a caller waiting for the answer is not
        // left hanging.
        user().getBroadcast([&](std::optional<wire::Broadcast> b) {
            ++calls;
            got = std::move(b);
        });
        // One frame more than the reply needs, so a callback that ran twice would be counted.
        w.world.advanceFrames(2);
        EXPECT_EQ(calls, 1);
        // The optional is turned into an optional text so that "no broadcast" and "wrong message"
        // are told apart in one comparison.
        EXPECT_EQ(got ? std::optional<std::string>(got->Msg()) : std::nullopt, c.message);
    }
    // Fetching shows and credits nothing: that waits for the post-login sequence.
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(user().Coins(), 1000);
}

TEST_F(UserInfoBroadcastsTest, CheckBroadcastsShowsTheGiftSavesItToTheServerAndContinuesAfterTheClose) {
    answer(200, kWithGift);
    int continued = 0;
    user().checkBroadcasts([&] { ++continued; });
    w.world.advanceFrames(2);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->responseText->text(), "Welcome back");
    // 1000 plus the gift of 500, credited while the popup is still open.
    EXPECT_EQ(user().Coins(), 1500);

    // The forced save carries the gift, though the popup filled a frame after the reply.
    const std::vector<std::string> saves = profileSaves();
    // back() below needs at least one save, so an empty list ends the test here.
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(wire::parseJson(saves.back()).value()["coins"], 1500);
    // The local copy must hold the gift as well, or a restart could bring back the old balance.
    EXPECT_EQ(wire::parseJson(w.preferences.getString(UserInfo::kUserInfoKey)).value()["coins"], 1500);

    // Time alone does not continue the caller; only the close does.
    w.world.advance(2);
    EXPECT_EQ(continued, 0);
    popup()->close();
    w.world.advance(0.5);
    EXPECT_EQ(continued, 1);
    // Closing must not credit the gift a second time.
    EXPECT_EQ(user().Coins(), 1500);
}

TEST_F(UserInfoBroadcastsTest, CheckBroadcastsContinuesAtOnceWithoutABroadcastOrOnFailure) {
    // A plain "nothing for you", an HTTP error and a timeout look the same to the caller: it
    // continues once and sees no popup.
    for (const engine::HttpResponse& response :
         {FakeHttpClient::finished(200, R"({"success":true})"), FakeHttpClient::finished(404, "{}"),
          FakeHttpClient::timedOut()}) {
        http.setResponse("GET", kBroadcasts, response);
        int continued = 0;
        user().checkBroadcasts([&] { ++continued; });
        w.world.advanceFrames(2);
        EXPECT_EQ(continued, 1) << response.statusCode;
        EXPECT_EQ(popup(), nullptr);
    }
    // Called without a callback, which must not fail when the check ends.
    user().checkBroadcasts();
    EXPECT_NO_FATAL_FAILURE(w.world.advanceFrames(2));
    EXPECT_EQ(user().Coins(), 1000);
}

TEST_F(UserInfoBroadcastsTest, OneCheckAtATimeAndEveryCallerContinuesWhenItIsOver) {
    answer(200, kWithGift);
    int first = 0;
    int second = 0;
    user().checkBroadcasts([&] { ++first; });
    // The way back to the lobby asks again while the first answer or its popup is on the way.
    user().checkBroadcasts([&] { ++second; });
    w.world.advanceFrames(1);
    // A third check, now with the first answer due and no callback; it must join the running one
    // too.
    user().checkBroadcasts();
    w.world.advanceFrames(2);
    std::size_t asked = 0;
    // Counts the fetches alone, since profile saves go through the same client.
    for (const auto& sent : http.requests()) asked += sent.request.url == kBroadcasts ? 1 : 0;
    EXPECT_EQ(asked, 1u);
    ASSERT_NE(popup(), nullptr);
    // No second copy of the broadcast waits behind the open popup, and the coins below show a
    // single gift.
    EXPECT_EQ(BroadcastPopup::queuedCount(), 0u);
    EXPECT_EQ(user().Coins(), 1500);
    // The check counts as running until its popup is closed, not just until the reply arrives.
    EXPECT_TRUE(user().broadcastCheckInFlight());

    popup()->close();
    w.world.advance(0.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(user().broadcastCheckInFlight());

    // Over: the next one asks the server again.
    answer(200, R"({"success":true})");
    user().checkBroadcasts([&] { ++first; });
    w.world.advanceFrames(2);
    asked = 0;
    for (const auto& sent : http.requests()) asked += sent.request.url == kBroadcasts ? 1 : 0;
    EXPECT_EQ(asked, 2u);
    // One call from the first check and one from this one; the waiting callbacks of the first
    // check were not run again.
    EXPECT_EQ(first, 2);
}
