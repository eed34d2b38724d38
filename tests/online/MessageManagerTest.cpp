/*
 * Checks how push messages turn into balance changes: a numbered message is credited at once,
 * saved together with its number and then acknowledged, while a popup for a gain follows about two
 * seconds later. The fixture puts a fake push service and recording analytics in place before it
 * creates the MessageManager, and login() completes the login that starts the service. The last
 * applied number is kept in the user's profile, which is how repeats are refused, even after a
 * restart. Further tests cover reading relay replies and the account update sent for a new token.
 */
#include "ui/PopupTestSupport.h"

#include "engine/platform/FakePushService.h"
#include "engine/platform/RelayPushService.h"
#include "engine/widgets/Label.h"
#include "online/MessageManager.h"
#include "online/MessageManagerNotifPopup.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "util/EventsLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

class MessageManagerTest : public ::testing::Test {
protected:
    MessageManagerTest() {
        // The fakes go in before the manager is created, so that it finds them from its first
        // frame on.
        engine::PushService::setInstance(&push);
        // install() takes ownership of the recorder; the pointer kept here is valid until the
        // destructor resets the AnalyticsManager.
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        manager = w.world.instantiate<MessageManager>();
        w.frame();
    }
    ~MessageManagerTest() override {
        engine::PushService::setInstance(nullptr);
        AnalyticsManager::resetInstance();
    }
    static UserInfo* user() { return UserInfo::instance(); }
    // The balance is set before finalizeLogin(), since that call starts the service and messages
    // may be applied from then on.
    void login(int coins = 1000, int powerups = 2) {
        user()->setCoins(coins);
        user()->setPowerups(powerups);
        user()->finalizeLogin();
    }
    // The device copy of the profile, as a kill would leave it.
    std::string stored() { return w.preferences.getString(UserInfo::kUserInfoKey); }
    int notifications() const { return static_cast<int>(analytics->count("notification_received")); }

    PopupWorld w;
    engine::FakePushService push;
    RecordingAnalytics* analytics = nullptr;
    MessageManager* manager = nullptr;
};

}  // namespace

TEST_F(MessageManagerTest, TheServiceStartsOnceAfterTheFirstLoginAndRepairsOnlyWhenUnavailable) {
    EXPECT_FALSE(push.started);
    login();
    EXPECT_TRUE(push.started);
    // Zero means that no message has been applied yet, so the service delivers from the beginning.
    EXPECT_EQ(push.startedAfter, 0);
    EXPECT_EQ(push.fixes, 0);
    // A further call once the service runs must not even check the dependencies again.
    manager->tryInit();
    EXPECT_EQ(push.checks, 1);

    // Unavailable even after the repair: no messages this run.
    engine::FakePushService broken;
    // Both values are set, so the repair is tried but changes nothing: one check, one repair and a
    // second check, hence the counts of 1 and 2 below.
    broken.status = broken.statusAfterFix = engine::PushService::DependencyStatus::UNAVAILABLE_MISSING;
    engine::PushService::setInstance(&broken);
    auto* second = w.world.instantiate<MessageManager>();
    second->tryInit();
    EXPECT_EQ(broken.fixes, 1);
    EXPECT_EQ(broken.checks, 2);
    EXPECT_FALSE(broken.started);
    EXPECT_NE(second->dependencyStatus(), engine::PushService::DependencyStatus::AVAILABLE);
}

// The coins and powerups of a case are the balances expected afterwards. Negative amounts are
// allowed here and take away: -100 leaves 900, and -5000 stops at 0. Adding 5 to INT_MAX - 2 stops
// at INT_MAX. Text that is not wholly a number in range, such as "12abc" or " 3", changes nothing,
// while "+7" counts as 7.
TEST_F(MessageManagerTest, PayloadsCreditAtOnceAndWithinTheBalanceLimits) {
    struct Case {
        engine::PushService::Data data;
        int startCoins;
        int coins;
        int powerups;
        bool popup;
    };
    const Case cases[] = {
        {{{"coins", "250"}}, 1000, 1250, 2, true},
        {{{"coins", "-100"}}, 1000, 900, 2, false},
        {{{"coins", "-5000"}}, 1000, 0, 2, false},
        {{{"coins", "5"}}, INT_MAX - 2, INT_MAX, 2, true},
        {{{"coins", "99999999999999999999"}}, 1000, 1000, 2, false},
        {{{"coins", "12abc"}, {"powerups", " 3"}}, 1000, 1000, 2, false},
        {{{"coins", "+7"}, {"powerups", "3"}}, 1000, 1007, 5, true},
        {{{"message", "Just saying hi"}}, 1000, 1000, 2, false},
        {{}, 1000, 1000, 2, false},
    };
    long long seq = 0;
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << seq + 1);
        user()->setCoins(c.startCoins);
        user()->setPowerups(2);
        const int before = notifications();
        // The number must rise with each case, because one that was already applied would be taken
        // for a repeat and ignored.
        push.deliver(++seq, c.data);
        EXPECT_EQ(user()->Coins(), c.coins);
        EXPECT_EQ(user()->Powerups(), c.powerups);
        EXPECT_EQ(notifications(), before + 1);
        // Amount and mark are in the device copy before the relay is told.
        EXPECT_NE(stored().find("\"coins\":" + std::to_string(c.coins)), std::string::npos);
        // The number sits in a JSON string nested inside the stored JSON, so its closing quote
        // appears there with a backslash in front.
        EXPECT_NE(stored().find("push_seq\\\":" + std::to_string(seq)), std::string::npos);
        ASSERT_FALSE(push.acknowledged.empty());
        EXPECT_EQ(push.acknowledged.back(), seq);
        // Just past the delay before the popup, which appears only when an amount was gained.
        w.world.advance(2.1);
        auto* popup = w.manager->getOpenPopup<MessageManagerNotifPopup>(PopupId::MESSAGE_NOTIF);
        EXPECT_EQ(popup != nullptr, c.popup);
        if (popup != nullptr) {
            EXPECT_EQ(popup->coinPanel->activeSelf(), c.coins > c.startCoins);
            // Nobody closes the popup here; it has to go away by itself within this time.
            w.world.advance(5.5);
            EXPECT_EQ(w.manager->getOpenPopup<MessageManagerNotifPopup>(PopupId::MESSAGE_NOTIF), nullptr);
        }
    }
}

TEST_F(MessageManagerTest, AMessageIsAppliedOnceWhateverTheRelayRepeats) {
    const std::filesystem::path journal =
        std::filesystem::temp_directory_path() / ("keno-push-events-" + std::to_string(::getpid()) + ".jsonl");
    ASSERT_TRUE(EventsLog::open(journal.string(), [this] { return w.world.time().time; }));
    // With room for just 4 more coins, the first message of 250 is cut to 4, and the journal must
    // record those 4 and not the 250 offered.
    login(INT_MAX - 4);
    push.deliver(1, {{"coins", "250"}});
    push.deliver(1, {{"coins", "250"}});
    // Lowering the balance makes a wrongly repeated credit visible: 1250 + 10 is 1260, and
    // applying the second message twice would give 1270.
    user()->setCoins(1250);
    push.deliver(2, {{"coins", "10"}, {"message", "Big <size=300>day"}});
    push.deliver(2, {{"coins", "10"}});
    EventsLog::close();
    EXPECT_EQ(user()->Coins(), 1260);
    // The journal has each message once, with what reached the balance (the first one hit the limit).
    std::vector<engine::Json> applied, credits;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) {
        const engine::Json entry = engine::parseJson(line).value_or(engine::Json());
        if (entry.value("ev", "") == "push_applied") applied.push_back(entry);
        if (entry.value("ev", "") == "credit") credits.push_back(entry);
    }
    std::filesystem::remove(journal);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0]["seq"], 1);
    EXPECT_EQ(applied[0]["coins"], 4);
    EXPECT_EQ(applied[1]["seq"], 2);
    EXPECT_EQ(applied[1]["coins"], 10);
    ASSERT_EQ(credits.size(), 2u);
    EXPECT_EQ(credits[1]["cause"], "push");
    EXPECT_EQ(credits[1]["coins"], 10);
    EXPECT_EQ(user()->lastPushSeq(), 2);
    EXPECT_EQ(notifications(), 2);
    // Repeats are acknowledged again, in case the first acknowledgement was lost.
    EXPECT_EQ(push.acknowledged, (std::vector<long long>{1, 1, 2, 2}));
    // Both gifts' popups come due together; the later one's amounts are what stays on screen.
    w.world.advance(2.5);
    auto* popup = w.manager->getOpenPopup<MessageManagerNotifPopup>(PopupId::MESSAGE_NOTIF);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->coinAmountText->text(), "10");

    // A later run starts after the last applied number, read back from the stored profile.
    UserInfo::resetInstance();
    engine::FakePushService next;
    engine::PushService::setInstance(&next);
    // The new manager exists before finalizeLogin(), so it can react to that login, and the
    // profile is read back first so that the service gets 2 as its starting point instead of 0.
    auto* again = w.world.instantiate<MessageManager>();
    user()->restore(nullptr);
    w.world.advance(0.5);
    user()->finalizeLogin();
    (void)again;
    EXPECT_EQ(next.startedAfter, 2);
    EXPECT_EQ(user()->Coins(), 1260);
}

// A reply is refused as a whole when it is not an object, reports no success or has no array of
// messages; a bad entry inside a good reply costs just that entry.
TEST(RelayPushServiceTest, RepliesThatDoNotReadAsMessagesAreRefusedAndOddEntriesDropped) {
    using engine::RelayPushService;
    EXPECT_FALSE(RelayPushService::parseMessages("").has_value());
    EXPECT_FALSE(RelayPushService::parseMessages("[]").has_value());
    EXPECT_FALSE(RelayPushService::parseMessages(R"({"success":false,"messages":[]})").has_value());
    EXPECT_FALSE(RelayPushService::parseMessages(R"({"success":true,"messages":{}})").has_value());
    auto parsed = RelayPushService::parseMessages(
        R"({"success":true,"messages":[{"seq":3,"data":{"coins":"5"}},{"seq":0,"data":{}},{"seq":-1,"data":{}},)"
        R"({"seq":"4","data":{}},{"seq":5,"data":{"coins":5}},{"seq":18446744073709551615,"data":{}},7,)"
        R"({"seq":6,"data":{"message":"hi","powerups":"1"}}]})");
    ASSERT_TRUE(parsed.has_value());
    // Of the eight entries, those numbered 3 and 6 remain. Dropped are numbers that are zero,
    // negative, written as text or too large for a signed 64-bit value, an entry whose data holds
    // a number instead of text, and the bare 7.
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].seq, 3);
    EXPECT_EQ((*parsed)[0].data.at("coins"), "5");
    EXPECT_EQ((*parsed)[1].seq, 6);
    EXPECT_EQ(RelayPushService::parseToken(R"({"success":true,"token":"abc"})"), "abc");
    EXPECT_FALSE(RelayPushService::parseToken(R"({"success":true,"token":""})").has_value());
    EXPECT_FALSE(RelayPushService::parseToken(R"({"success":true})").has_value());
}

#include "hud/ServiceScreensTestSupport.h"

TEST_F(ServiceScreensTest, ANewPushTokenIsKeptAndSentWithoutNameEmailOrOptIn) {
    // Name and email are filled in first, so that finding them empty in the request proves they
    // were left out on purpose.
    user()->setName("Mira");
    user()->setEmail("mira@example.com");
    auto* manager = w.world.instantiate<MessageManager>();
    manager->OnTokenReceived("tok-123");
    EXPECT_EQ(game->pushNotificationsContext().token, "tok-123");
    EXPECT_NE(w.preferences.getString(velmora::system::MainGame::PUSH_NOTIFICATION_SETTINGS_KEY).find("tok-123"),
              std::string::npos);
    const auto updates = accountUpdates();
    ASSERT_EQ(updates.size(), 1u);
    const std::optional<engine::Json> body = engine::parseJson(updates.back().request.body);
    ASSERT_TRUE(body.has_value());
    // The fields are still present in the body, but as empty strings.
    EXPECT_EQ((*body)["name"], "");
    EXPECT_EQ((*body)["email"], "");
    EXPECT_EQ((*body)["optIn"], "");
    EXPECT_EQ((*body)["push_notif"]["token"], "tok-123");
}
