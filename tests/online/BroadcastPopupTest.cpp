/*
 * Checks the popup that shows a server broadcast and pays out the gift attached to it, from
 * reading the attachment to the closing callbacks. The fixture starts with 1000 coins and 2
 * powerups, and its events list collects callback marks and "closed" in the order they happen.
 * Tests move time by hand: open() starts loading or queues, w.frame() lets the popup appear and
 * credit its gift, and closeAndSettle() runs the hide, after which a waiting broadcast takes its
 * place.
 */
#include "ui/PopupTestSupport.h"

#include "engine/widgets/Label.h"
#include "online/BroadcastPopup.h"
#include "wire/Broadcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

class BroadcastPopupTest : public ::testing::Test {
protected:
    // Fixed starting amounts let tests assert absolute balances, such as 1500 after a gift of 500.
    // The listener filters by id, so another kind of popup closing leaves no mark in events.
    BroadcastPopupTest() {
        user()->setCoins(1000);
        user()->setPowerups(2);
        w.manager->PopupClosedEvent.add([this](int id) {
            if (id == static_cast<int>(PopupId::BROADCAST)) events.push_back("closed");
        });
    }
    // The queue is static and outlives a test, so a broadcast still waiting here would otherwise
    // show up in the next one.
    ~BroadcastPopupTest() override { BroadcastPopup::clearQueue(); }

    static UserInfo* user() { return UserInfo::instance(); }
    // Null while the popup is still loading and after its hide has finished, so ask again after
    // moving time instead of keeping an old pointer.
    BroadcastPopup* popup() const { return w.manager->getOpenPopup<BroadcastPopup>(PopupId::BROADCAST); }

    // Closes the open popup and lets its hide animation finish.
    void closeAndSettle() {
        if (BroadcastPopup* p = popup()) p->close();
        // This also gives a queued broadcast time to open, so popup() may be non-null afterwards
        // and then shows the next message.
        w.world.advance(0.5);
    }

    PopupWorld w;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(BroadcastPopupTest, ThePrefabIsTheOnePopupsJsonNames) {
    ASSERT_NE(w.manager->popupContext(PopupId::BROADCAST), nullptr);
    EXPECT_EQ(w.manager->popupContext(PopupId::BROADCAST)->filePath(), BroadcastPopup::kPrefabPath);
    auto built = BroadcastPopup::createPrefab();
    EXPECT_NE(built->responseText, nullptr);
    EXPECT_NE(built->coinText, nullptr);
    EXPECT_NE(built->powerupText, nullptr);
    ASSERT_NE(built->coinAttachment, nullptr);
    ASSERT_NE(built->powerupAttachment, nullptr);
    EXPECT_FALSE(built->coinAttachment->activeSelf());
    EXPECT_FALSE(built->powerupAttachment->activeSelf());
}

// The amounts in a case are the expected changes of the balance, not what was attached. Coins and
// powerups are judged separately: -100 coins with 3 powerups gives 0 and 3. Text, a fraction such
// as 2.5, a number beyond int and a top-level array or null give nothing, while 40.0 has no
// fractional part and gives 40.
TEST_F(BroadcastPopupTest, OnlyPositiveAmountsOfAReadableAttachmentAreCredited) {
    struct Case {
        const char* attached;
        int coins;
        int powerups;
    };
    // Gifts first, so the no-gift cases also show that a kept popup hides the previous groups.
    const std::vector<Case> cases = {
        {R"({"coins":250,"powerups":2})", 250, 2},
        {R"({"coins":500,"powerups":0})", 500, 0},
        {"", 0, 0},
        {R"({"coins":-100,"powerups":3})", 0, 3},
        {R"({"coins":-100,"powerups":-1})", 0, 0},
        {"not json at all", 0, 0},
        {R"({"coins":500)", 0, 0},
        {R"({"coins":"500"})", 0, 0},
        {R"({"coins":2.5})", 0, 0},
        {R"({"coins":99999999999})", 0, 0},
        {"[500]", 0, 0},
        {"null", 0, 0},
        {R"({"coins":40.0,"note":"thanks"})", 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attached);
        // Balances carry over from case to case, so the checks below compare differences.
        const int coins = user()->Coins();
        const int powerups = user()->Powerups();
        BroadcastPopup::open(wire::Broadcast{"Hello player", c.attached});
        w.frame();
        BroadcastPopup* p = popup();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->responseText->text(), "Hello player");
        EXPECT_EQ(user()->Coins() - coins, c.coins);
        EXPECT_EQ(user()->Powerups() - powerups, c.powerups);
        EXPECT_EQ(p->coinAttachment->activeSelf(), c.coins > 0);
        EXPECT_EQ(p->powerupAttachment->activeSelf(), c.powerups > 0);
        if (c.coins > 0) {
            EXPECT_EQ(p->coinText->text(), std::to_string(c.coins));
        }
        if (c.powerups > 0) {
            EXPECT_EQ(p->powerupText->text(), std::to_string(c.powerups));
        }
        // Without this the next case's broadcast would be queued behind this popup instead of
        // being shown.
        closeAndSettle();
        EXPECT_EQ(popup(), nullptr);
    }
}

TEST_F(BroadcastPopupTest, TheGiftIsCreditedOnceWhenFilledAndOnCloseRunsOnceAfterTheHide) {
    BroadcastPopup::open(
        wire::Broadcast::withGift("Gift!", 500, 0), [this] { events.push_back("onClose"); },
        [this] { events.push_back("credited " + std::to_string(user()->Coins())); });
    // open() alone pays nothing; the credit comes when the popup is filled during the next frame.
    EXPECT_EQ(user()->Coins(), 1000);
    w.frame();
    BroadcastPopup* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(user()->Coins(), 1500);
    // The third argument of open() runs after the credit, which is why it already reads 1000 +
    // 500.
    EXPECT_EQ(events, std::vector<std::string>{"credited 1500"});

    // Filling the same popup again must not pay a second time.
    p->parseBroadcast();
    w.world.advance(10);
    EXPECT_EQ(user()->Coins(), 1500);

    // The second click lands while the hide is running and must not lead to a second onClose.
    p->onCloseClick();
    p->onCloseClick();
    EXPECT_EQ(events.size(), 1u) << "onClose must wait for the hide animation";
    w.world.advance(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"credited 1500", "onClose", "closed"}));
    EXPECT_EQ(user()->Coins(), 1500);
    // The callback is dropped once it has run, so the kept popup cannot call it again for a later
    // broadcast.
    EXPECT_TRUE(p->onClose == nullptr);
}

TEST_F(BroadcastPopupTest, ABroadcastArrivingWhileOneIsUpWaitsForIt) {
    BroadcastPopup::open(wire::Broadcast::withGift("first", 100, 0), [this] { events.push_back("first"); });
    // Still loading: the manager would drop this one, and its gift with it.
    BroadcastPopup::open(wire::Broadcast::withGift("second", 0, 1), [this] { events.push_back("second"); });
    EXPECT_EQ(BroadcastPopup::queuedCount(), 1u);
    w.frame();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->responseText->text(), "first");
    BroadcastPopup::open(wire::Broadcast::withGift("third", 7, 0));
    EXPECT_EQ(BroadcastPopup::queuedCount(), 2u);
    // Waiting gifts are not paid yet: 1000 + 100 from the first, without the third's 7, and
    // powerups still at 2.
    EXPECT_EQ(user()->Coins(), 1100);
    EXPECT_EQ(user()->Powerups(), 2);

    closeAndSettle();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->responseText->text(), "second");
    EXPECT_EQ(user()->Powerups(), 3);
    // The first broadcast showed the coin group, so it has to be hidden again for a gift of
    // powerups alone.
    EXPECT_FALSE(popup()->coinAttachment->activeSelf());
    closeAndSettle();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->responseText->text(), "third");
    closeAndSettle();
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(user()->Coins(), 1107);
    EXPECT_EQ(BroadcastPopup::queuedCount(), 0u);
    // The third broadcast came without an onClose, so it leaves just its "closed".
    EXPECT_EQ(events, (std::vector<std::string>{"first", "closed", "second", "closed", "closed"}));
}

// 2147483000 + 1000 is 353 above the largest int, so the balance has to stop at 2147483647.
TEST_F(BroadcastPopupTest, AGiftOnALargeBalanceDoesNotWrap) {
    user()->setCoins(2147483000);
    BroadcastPopup::open(wire::Broadcast::withGift("big", 1000, 0));
    w.frame();
    EXPECT_EQ(user()->Coins(), 2147483647);
}

// With no popup manager there is nothing to show, so open() credits the gift and runs both
// callbacks before it returns, with no frame needed. The profile singleton is reset at both ends,
// so no state leaks in from another test or out of this one.
TEST(BroadcastPopupWithoutManagerTest, TheGiftIsStillCredited) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped(&prefs);
    engine::World world;
    UserInfo::resetInstance();
    const int coins = UserInfo::instance()->Coins();
    std::vector<std::string> events;
    BroadcastPopup::open(
        wire::Broadcast::withGift("hi", 30, 1), [&] { events.push_back("onClose"); },
        [&] { events.push_back("credited"); });
    EXPECT_EQ(UserInfo::instance()->Coins(), coins + 30);
    EXPECT_EQ(events, (std::vector<std::string>{"credited", "onClose"}));
    UserInfo::resetInstance();
}

// The claim is tied to the broadcast's id: the first offer pays 500 coins and 1 powerup, the
// second pays nothing, yet its save callback still runs.
TEST_F(BroadcastPopupTest, AGiftOfferedAgainBeforeItsSaveArrivedIsNotCreditedTwice) {
    wire::Broadcast gift = wire::Broadcast::withGift("Gift!", 500, 1);
    gift.id = 41;
    int saves = 0;
    for (int offer = 0; offer < 2; ++offer) {
        BroadcastPopup::open(gift, nullptr, [&saves] { ++saves; });
        w.frame();
        closeAndSettle();
    }
    EXPECT_EQ(user()->Coins(), 1500);
    EXPECT_EQ(user()->Powerups(), 3);
    EXPECT_TRUE(user()->hasClaimedBroadcast(41));
    // The claimed ids are stored as a string that holds a JSON array, not as an array itself.
    EXPECT_EQ(user()->toJson()["claimedBroadcasts"], "[41]");
    // Each offer still ends in a save, which is what acknowledges it.
    EXPECT_EQ(saves, 2);

    // A broadcast from a server that names no id is credited as it always was.
    BroadcastPopup::open(wire::Broadcast::withGift("Old server", 10, 0), nullptr, nullptr);
    w.frame();
    EXPECT_EQ(user()->Coins(), 1510);
}
