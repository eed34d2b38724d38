/*
 * Drives IAPManager through whole purchases against a FakeStore whose answers each test gives by
 * hand. A test starts a purchase with initiatePurchase, then calls pay or fail on the store, and
 * moves world time on so that time-outs, messages and server records can happen. Results are read
 * from the player's balances, the stored preferences, the request bodies the fake server kept, the
 * analytics log and the open popups. The manager, the analytics and the loading overlay are
 * singletons, so the fixture resets them around every test.
 */
#include "online/OnlineTestSupport.h"
#include "store/StoreTestSupport.h"

#include "app/ContentDirectory.h"
#include "app/Loading.h"
#include "app/MainGame.h"
#include "engine/Json.h"
#include "engine/widgets/Label.h"
#include "store/AnalyticsManager.h"
#include "store/IAPManager.h"
#include "store/RecordingAnalytics.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupContextLoader.h"
#include "ui/PopupManager.h"
#include "rewards/PiggyPopup.h"
#include "rewards/RewardPanel.h"
#include "rewards/RewardPopup.h"
#include "rewards/RewardRequest.h"
#include "engine/widgets/Button.h"
#include "wire/PurchaseContext.h"

#include <optional>

using engine::PurchaseProcessingResult;
using velmora::system::ErrorPopup;
using velmora::system::MainGame;
using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// Uses the sku as the shown name too and leaves the other fields, such as the tag and icon, at
// their defaults.
IAPContext pack(const std::string& sku, CurrencyContext::CurrencyType type, float cost,
                std::vector<CurrencyContext> currencies, bool inStore = true) {
    IAPContext context;
    context._showName = sku;
    context._sku = sku;
    context._iaptype = type;
    context._cost = cost;
    context._currencies = std::move(currencies);
    context._showInStore = inStore;
    return context;
}

using T = CurrencyContext::CurrencyType;

// A logged-in player in a main scene whose catalogue holds three packs, a store answered by hand and
// a server that acknowledges every purchase record (unless a test says otherwise).
class IAPManagerTest : public OnlineTest {
protected:
    // The base fixture goes first, then the singletons are reset so that nothing from an earlier
    // test remains. The fake store and the HTTP handler are in place before any test creates the
    // manager, which starts the store's initialisation.
    void SetUp() override {
        OnlineTest::SetUp();
        IAPManager::resetInstance();
        AnalyticsManager::resetInstance();
        Loading::resetInstance();
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        engine::Store::setInstance(&store);
        // Requests to other addresses simply succeed. A purchase record is stored before serverUp
        // is looked at, so records counts attempts, including those that failed.
        http.setHandler([this](const engine::HttpRequest& request) -> std::optional<engine::HttpResponse> {
            if (request.url.find("/purchases/") == std::string::npos)
                return engine::FakeHttpClient::finished(200, R"({"success":true})");
            records.push_back(request.body);
            if (!serverUp) return engine::FakeHttpClient::failed("connection refused");
            return engine::FakeHttpClient::finished(200, R"({"success":true})");
        });
        MainGame::Content content;
        content.iaps = {
            pack("coins2", T::COINS, 4.99f, {{T::COINS, 5000}, {T::COINS, 1000}, {T::POWERUPS, 5}}),
            pack("powerups1", T::POWERUPS, 1.99f, {{T::POWERUPS, 5}}),
            pack("piggy1", T::NONE, 2.99f, {}, false),
        };
        // The main scene carries the catalogue that entry() looks packs up in.
        game = world.instantiate<MainGame>(content);
        popups = world.instantiate<PopupManager>(
            velmora::system::PopupContextLoader::loadOrDefaults(ContentDirectory::file("popups.json")));
    }
    // The store is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed. The manager is dropped first, while the store is still installed.
    void TearDown() override {
        IAPManager::resetInstance();
        engine::Store::setInstance(nullptr);
        AnalyticsManager::resetInstance();
        Loading::resetInstance();
        OnlineTest::TearDown();
    }

    // The player has logged in and the store is up.
    IAPManager& readyManager() {
        // Login is set before the manager is created, so payments are credited at once instead of
        // waiting as they do for a player who is not logged in.
        user().setLoggedIn(true);
        IAPManager::create();
        store.ready();
        return *IAPManager::instance();
    }
    // The lookup result is dereferenced unchecked, so the sku must be one of the three in the
    // catalogue.
    const IAPContext& entry(const std::string& sku) const { return *IAPManager::findCatalogueEntry(sku); }

    // Titles of the message boxes open now.
    std::vector<std::string> messageTitles() const {
        std::vector<std::string> titles;
        for (auto* popup : popups->openPopups()) {
            // Other kinds of popup may be open as well; the cast keeps just the message boxes.
            if (auto* message = dynamic_cast<ErrorPopup*>(popup))
                titles.push_back(message->titleText != nullptr ? message->titleText->text() : "");
        }
        return titles;
    }
    // Reads the outbox back from the preferences rather than asking the manager, so it shows what
    // would survive a restart. A missing key counts as an empty list.
    std::vector<wire::PurchaseContext> outbox() {
        std::vector<wire::PurchaseContext> out;
        auto json = engine::parseJson(prefs.getString(IAPManager::OUTBOX_KEY, "[]"));
        for (const auto& item : *json) {
            wire::PurchaseContext record;
            engine::fromJson(item, record);
            out.push_back(record);
        }
        return out;
    }

    FakeStore store;
    RecordingAnalytics* analytics = nullptr;
    MainGame* game = nullptr;
    PopupManager* popups = nullptr;
    std::vector<std::string> records;
    // Read by the handler on each purchase request, so a test can bring the server down or back up
    // midway.
    bool serverUp = true;
};

TEST_F(IAPManagerTest, APaidPackIsCreditedOnceInOneDeviceWriteAndRecordedOnTheServer) {
    IAPManager& manager = readyManager();
    // All three packs are registered with the store, including piggy1, which is hidden from the
    // shop page.
    EXPECT_EQ(store.registered, (std::vector<std::string>{"coins2", "powerups1", "piggy1"}));
    const int coins = user().Coins();
    const int powerups = user().Powerups();
    int successes = 0, failures = 0;
    manager.initiatePurchase(
        entry("coins2"),
        [&](const IAPContext& c) {
            ++successes;
            EXPECT_EQ(c.sku(), "coins2");
            // Reported before the pack is added, so a caller can read the balances it had.
            EXPECT_EQ(user().Coins(), coins);
        },
        [&](const IAPContext&) { ++failures; });
    EXPECT_TRUE(Loading::showing());
    EXPECT_EQ(store.purchases, (std::vector<std::string>{"coins2"}));

    // Counted after the purchase was started, so the difference covers the payment alone. One
    // commit means that balances and ledger cannot be stored one without the other.
    const int commitsBefore = prefs.transactionsCommitted();
    EXPECT_EQ(store.pay("coins2", "GPA.1"), PurchaseProcessingResult::COMPLETE);
    EXPECT_EQ(prefs.transactionsCommitted(), commitsBefore + 1);
    // The pack's two coin entries, 5000 and 1000, are both credited.
    EXPECT_EQ(user().Coins(), coins + 6000);
    EXPECT_EQ(user().Powerups(), powerups + 5);
    EXPECT_EQ(user().Purchases(), 1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(Loading::showing());
    // The ledger lists the order numbers already credited; it is what lets a repeated delivery be
    // recognised.
    EXPECT_EQ(IAPManager::ledger(prefs), (std::vector<std::string>{"GPA.1"}));
    // The stored profile already holds the credit.
    velmora::data::UserInfo stored;
    // Parsed from the preferences into a fresh object, so the check does not rely on the live
    // profile in memory.
    ASSERT_TRUE(stored.readJsonText(prefs.getString(velmora::data::UserInfo::kUserInfoKey)));
    EXPECT_EQ(stored.Coins(), coins + 6000);

    world.advance(0.2);
    ASSERT_EQ(records.size(), 1u);
    // qty is the total of the pack's own type: 6000 coins, without the 5 powerups that came along.
    EXPECT_EQ(records[0],
              R"({"order_number":"GPA.1","purchased":"coins2","qty":6000,"cost":4.99,"hacked":false})");
    EXPECT_TRUE(outbox().empty()) << "acknowledged records leave the outbox";
    EXPECT_EQ(analytics->count("FTD"), 1u);

    // The same payment delivered again (a kill before it was consumed) is consumed, not paid.
    EXPECT_EQ(store.pay("coins2", "GPA.1"), PurchaseProcessingResult::COMPLETE);
    EXPECT_EQ(user().Coins(), coins + 6000);
    EXPECT_EQ(successes, 1);
    // Longer than the 1.1 s delay of the restore message, so a message wrongly queued by the
    // repeat would be open by now.
    world.advance(2);
    EXPECT_TRUE(messageTitles().empty());
}

// The piggy pack grants no currencies of its own, so its value comes from the ticket balance at
// the moment of payment. A negative balance must not take coins away: -50 tickets add 0 coins and
// are reset to 0 like the others.
TEST_F(IAPManagerTest, ThePiggyPackTurnsEveryTicketIntoACoinAndCountsOneUnit) {
    IAPManager& manager = readyManager();
    const struct {
        int tickets;
        int coinsAdded;
    } cases[] = {{12'345, 12'345}, {0, 0}, {-50, 0}};
    int order = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tickets);
        user().setTickets(c.tickets);
        // Read anew in each round, as the coins of earlier rounds stay on the balance.
        const int coins = user().Coins();
        manager.initiatePurchase(entry("piggy1"), nullptr, nullptr);
        // Each round needs its own order number, GPA.P1 to GPA.P3; a repeated one would be taken
        // for a payment already credited.
        store.pay("piggy1", "GPA.P" + std::to_string(++order));
        EXPECT_EQ(user().Coins(), coins + c.coinsAdded);
        EXPECT_EQ(user().Tickets(), 0);
    }
    world.advance(0.2);
    ASSERT_FALSE(records.empty());
    // The first record belongs to the 12,345-ticket purchase, yet its quantity is 1: the piggy
    // counts as one unit whatever it held.
    EXPECT_NE(records[0].find(R"("qty":1)"), std::string::npos) << records[0];
}

TEST_F(IAPManagerTest, ThePackCreditedIsTheOneTheStoreReportsAndCallbacksRunOnce) {
    IAPManager& manager = readyManager();
    int successes = 0, failures = 0;
    // Leaves this purchase open, so that the next payment has to be told apart from it by its sku.
    manager.initiatePurchase(
        entry("powerups1"), [&](const IAPContext&) { ++successes; }, [&](const IAPContext&) { ++failures; });
    const int coins = user().Coins();
    const int powerups = user().Powerups();
    // A payment for another pack (one left from a timed-out try) arrives while this one is open.
    store.pay("coins2", "GPA.late");
    EXPECT_EQ(user().Coins(), coins + 6000);
    EXPECT_EQ(user().Powerups(), powerups + 5);
    EXPECT_EQ(successes, 0) << "the caller asked for powerups";
    // Just past the 1.1 s wait. A payment that no open purchase asked for is announced as restored
    // instead of going to the caller's callback.
    world.advance(1.2);
    EXPECT_EQ(messageTitles(), (std::vector<std::string>{"Purchase Restored!"}));

    // Now the answer to the open purchase, then a stray failure report for it.
    store.pay("powerups1", "GPA.2");
    // The success above closed the purchase and used up its callbacks, so this report finds
    // nothing to answer.
    store.fail("powerups1", engine::StorePurchaseFailure::UNKNOWN);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(IAPManagerTest, CancelOrFailureRunsTheFailureCallbackOnceAndCreditsNothing) {
    IAPManager& manager = readyManager();
    const int coins = user().Coins();
    int successes = 0, failures = 0;
    manager.initiatePurchase(
        entry("coins2"), [&](const IAPContext&) { ++successes; },
        [&](const IAPContext& c) {
            ++failures;
            EXPECT_EQ(c.sku(), "coins2");
        });
    store.fail("coins2", engine::StorePurchaseFailure::USER_CANCELLED);
    // The store may report the same failure twice; the first report ends the purchase, so failures
    // stays at 1.
    store.fail("coins2", engine::StorePurchaseFailure::USER_CANCELLED);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(Loading::showing());
    EXPECT_EQ(user().Coins(), coins);
    // Goes past the 20 s time-out, which would open the shop error if the cancelled purchase had
    // left its timer running.
    world.advance(25);
    EXPECT_TRUE(messageTitles().empty()) << "a finished purchase has no time-out";
}

TEST_F(IAPManagerTest, NoAnswerIn20SecondsShowsTheShopErrorAndALatePaymentIsStillCredited) {
    IAPManager& manager = readyManager();
    int successes = 0;
    manager.initiatePurchase(
        entry("coins2"), [&](const IAPContext&) { ++successes; }, nullptr);
    // The two steps, 19.5 s and then 1 s, put the 20 s limit between them: still loading before
    // it, shop error after it.
    world.advance(19.5);
    EXPECT_TRUE(Loading::showing());
    EXPECT_TRUE(messageTitles().empty());
    world.advance(1);
    EXPECT_FALSE(Loading::showing());
    ASSERT_EQ(messageTitles(), (std::vector<std::string>{"Uh oh!"}));
    auto* shopError = popups->getOpenPopup<ErrorPopup>(PopupId::ERROR);
    EXPECT_EQ(
        shopError->messageText->text(),
        "<b>Look's like there is an issue connecting to the shop!</b> :(\n<size=50><color=white>Please check "
        "your internet connection and try again!</size>\n<color=yellow><size=60>(If the problem persists, "
        "close the app and open it again, or contact support!)</size></color>");
    // Dismisses the error and gives it time to close, so that the title list further down holds
    // just the later message.
    shopError->onConfirmClick();
    world.advance(0.5);

    const int coins = user().Coins();
    store.pay("coins2", "GPA.3");
    EXPECT_EQ(user().Coins(), coins + 6000);
    // The time-out dropped the callbacks, so the late payment adds its coins without reporting
    // success to the caller.
    EXPECT_EQ(successes, 0);
    world.advance(1.0);
    EXPECT_TRUE(messageTitles().empty()) << "the message waits 1.1 s";
    world.advance(0.2);
    EXPECT_EQ(messageTitles(), (std::vector<std::string>{"Purchase Restored!"}));
}

TEST_F(IAPManagerTest, AStoreThatNeverInitialisesShowsTheShopErrorAfter10Seconds) {
    user().setLoggedIn(true);
    IAPManager::create();
    IAPManager& manager = *IAPManager::instance();
    manager.initiatePurchase(entry("coins2"), nullptr, nullptr);
    EXPECT_TRUE(Loading::showing());
    // create() made the first call, and initiatePurchase made the second because the store was not
    // ready.
    EXPECT_EQ(store.initializeCalls, 2) << "one retry of the initialisation per attempt";
    world.advance(10.1);
    EXPECT_FALSE(Loading::showing());
    EXPECT_EQ(messageTitles(), (std::vector<std::string>{"Uh oh!"}));
    // Initialised late: the dropped retry buys nothing.
    store.ready();
    EXPECT_TRUE(store.purchases.empty());

    // Initialised in time: the purchase goes ahead.
    IAPManager::resetInstance();
    IAPManager::create();
    IAPManager::instance()->initiatePurchase(entry("powerups1"), nullptr, nullptr);
    world.advance(3);
    store.ready();
    // The whole list is compared, so this also shows that the coins2 attempt dropped earlier is
    // not bought later.
    EXPECT_EQ(store.purchases, (std::vector<std::string>{"powerups1"}));
}

// The manager is created without a login here, unlike in readyManager(). Until the login is
// finished, a credit could collide with the server's copy of the profile, so payments are held and
// answered PENDING, which keeps them alive in the store.
TEST_F(IAPManagerTest, PaymentsFromAnEarlierRunWaitForLoginAndUnknownOnesStayUnconsumed) {
    IAPManager::create();
    store.ready();
    const int coins = user().Coins();
    EXPECT_EQ(store.pay("coins2", "GPA.old"), PurchaseProcessingResult::PENDING);
    EXPECT_EQ(store.pay("gems9", "GPA.unknown"), PurchaseProcessingResult::PENDING);
    EXPECT_EQ(user().Coins(), coins) << "nothing before the server copy is merged";
    // One of the two payments is held: gems9 is not in the catalogue, so there is nothing to
    // credit for it after login either.
    EXPECT_EQ(IAPManager::instance()->waitingForLogin(), 1u);

    user().finalizeLogin();
    EXPECT_EQ(user().Coins(), coins + 6000);
    // The store already got PENDING as its answer, so consuming the payment now takes a separate
    // confirmation, sent after the credit.
    EXPECT_EQ(store.confirmed, (std::vector<std::string>{"GPA.old"}));
    world.advance(1.2);
    EXPECT_EQ(messageTitles(), (std::vector<std::string>{"Purchase Restored!"}));
    // The unknown one is neither credited nor consumed: it comes back next start.
    EXPECT_EQ(store.pay("gems9", "GPA.unknown"), PurchaseProcessingResult::PENDING);
}

TEST_F(IAPManagerTest, RecordsTheServerMissedAreSentAgainUntilAcknowledged) {
    serverUp = false;
    IAPManager& manager = readyManager();
    manager.initiatePurchase(entry("coins2"), nullptr, nullptr);
    store.pay("coins2", "GPA.4");
    world.advance(1);
    // The coins are the player's either way; what the failed request leaves behind is the record,
    // kept in the preferences for a later try.
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0].order_number, "GPA.4");
    EXPECT_EQ(manager.unsentPurchases(), 1u);
    // Already includes the failed tries, so the comparison below needs at least one more request
    // after the server is back.
    const std::size_t tries = records.size();
    serverUp = true;
    // Long enough for the manager's next resend to fall due.
    world.advance(61);
    EXPECT_GT(records.size(), tries);
    EXPECT_TRUE(outbox().empty());
    for (const std::string& record : records) EXPECT_EQ(record.find("TEST_ORDER"), std::string::npos);
}

TEST_F(IAPManagerTest, FirstPurchaseLogsFtdWithItsBuckets) {
    // The upper bounds are inclusive, so level 10 still belongs to "<= 10" and level 11 is the
    // first in "> 10".
    EXPECT_EQ(IAPManager::levelBucket(1), "<= 2");
    EXPECT_EQ(IAPManager::levelBucket(3), "<= 5");
    EXPECT_EQ(IAPManager::levelBucket(7), "<= 10");
    EXPECT_EQ(IAPManager::levelBucket(10), "<= 10");
    EXPECT_EQ(IAPManager::levelBucket(11), "> 10");
    // Days since the start follow the same inclusive scheme, and an unknown start date has a
    // bucket of its own, "null".
    const std::pair<std::optional<int>, const char*> days[] = {
        {0, "<= 1"},   {1, "<= 1"},  {2, "<= 3"},           {10, "<= 14"},
        {28, "<= 28"}, {29, "> 28"}, {std::nullopt, "null"}};
    for (const auto& [d, bucket] : days) EXPECT_EQ(IAPManager::daysFromStartBucket(d), bucket);

    IAPManager& manager = readyManager();
    user().setLevel(7);
    // Sets the start date to ten days of 86,400,000 ms plus 5 s ago, so ten full days have passed
    // and the bucket is "<= 14". The text holds this one key, and the level set above is kept.
    user().readJsonText(R"({"loyaltyStartDate": ")" +
                        engine::DateTime::utc(engine::Clock::nowMs() - 10LL * 86'400'000 - 5000).toString() +
                        R"("})");
    manager.initiatePurchase(entry("powerups1"), nullptr, nullptr);
    store.pay("powerups1", "GPA.5");
    world.advance(0.2);
    const auto* ftd = analytics->last("FTD");
    ASSERT_NE(ftd, nullptr);
    EXPECT_EQ(ftd->parameter("Level"), "<= 10");
    EXPECT_EQ(ftd->parameter("DaysFromStart"), "<= 14");
    EXPECT_EQ(analytics->entries.size() > 0, true);
    std::size_t conversions = 0, purchaseEvents = 0;
    for (const auto& e : analytics->entries) {
        // Adds each comparison as 0 or 1. The first purchase appears both as an event and as a
        // conversion named FTD, so the kind has to be checked too.
        conversions += e.kind == RecordingAnalytics::Kind::CONVERSION && e.name == "FTD";
        purchaseEvents += e.kind == RecordingAnalytics::Kind::PURCHASE;
    }
    EXPECT_EQ(conversions, 1u);
    EXPECT_EQ(purchaseEvents, 1u);

    manager.initiatePurchase(entry("powerups1"), nullptr, nullptr);
    store.pay("powerups1", "GPA.6");
    world.advance(0.2);
    EXPECT_EQ(analytics->count("FTD"), 1u) << "only the first purchase ever";
}

}  // namespace

TEST_F(IAPManagerTest, BreakingThePiggyShowsEveryTicketAsACoinAndAnEmptyPiggyCannotBeBought) {
    // The reward queue is not among the things the fixture resets, so this test empties it before
    // and after itself.
    RewardPopupQueue::clear();
    readyManager();
    user().setTickets(0);
    PiggyPopup::open();
    world.advanceFrames(1);
    auto* piggy = popups->getOpenPopup<PiggyPopup>(velmora::system::PopupId::PIGGY);
    ASSERT_NE(piggy, nullptr);
    EXPECT_FALSE(piggy->buyButton->isInteractable());
    EXPECT_EQ(piggy->priceText->text(), "BREAK IT! $2.99");

    user().setTickets(2500);
    // The popup picks up the new ticket balance in its frame update, so the button changes after a
    // frame, not straight from setTickets.
    world.advanceFrames(1);
    EXPECT_TRUE(piggy->buyButton->isInteractable());
    const int coins = user().Coins();
    piggy->makePurchase();
    ASSERT_EQ(store.purchases, std::vector<std::string>{"piggy1"});
    store.pay("piggy1", "order-piggy");
    world.advance(0.5);
    EXPECT_EQ(user().Coins(), coins + 2500);
    EXPECT_EQ(user().Tickets(), 0);
    ASSERT_EQ(analytics->count("Piggy_Purchase_Attempt"), 1u);
    // Analytics gets the plain digits, while the reward panel shows the same 2500 grouped and
    // signed as "+2,500".
    EXPECT_EQ(analytics->last("Piggy_Purchase_Attempt")->parameters->at("coins"), "2500");
    auto* reward = popups->getOpenPopup<RewardPopup>(velmora::system::PopupId::REWARDS);
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->rewardPanel->coinAmountText->text(), "+2,500");
    // The reward shows what the store paid; it credits nothing of its own.
    world.advance(1.5);
    EXPECT_EQ(user().Coins(), coins + 2500);
    RewardPopupQueue::clear();
}
