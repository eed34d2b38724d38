#include "engine/Json.h"
#include "engine/World.h"
#include "engine/platform/AnalyticsLog.h"
#include "engine/platform/SandboxStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PurchaseProcessingResult;
using engine::SandboxStore;
using Outcome = SandboxStore::Outcome;

// Records what the store reports and answers ProcessPurchase as told.
struct Buyer : engine::StoreListener {
    engine::StoreController* controller = nullptr;
    std::optional<engine::StoreInitializationFailure> initFailure;
    std::vector<engine::StoreProduct> processed;
    std::vector<engine::StorePurchaseFailure> failures;
    PurchaseProcessingResult answer = PurchaseProcessingResult::COMPLETE;

    void OnInitialized(engine::StoreController* c) override { controller = c; }
    void OnInitializeFailed(engine::StoreInitializationFailure reason) override { initFailure = reason; }
    PurchaseProcessingResult ProcessPurchase(const engine::StoreProduct& product) override {
        processed.push_back(product);
        return answer;
    }
    void OnPurchaseFailed(const engine::StoreProduct&, engine::StorePurchaseFailure reason) override {
        failures.push_back(reason);
    }
};

class SandboxStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "keno-sandbox-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<SandboxStore> open(Outcome outcome) {
        auto store = std::make_unique<SandboxStore>(
            (dir / "store.db").string(), std::vector<SandboxStore::Product>{{"coins2", "Stack", "$4.99"}},
            outcome);
        store->setKiller([this] { ++kills; });
        return store;
    }
    void start(SandboxStore& store, Buyer& buyer) {
        store.initialize(&buyer, {"coins2"});
        world.advanceFrames(1);
    }

    fs::path dir;
    engine::World world;
    int kills = 0;
};

TEST_F(SandboxStoreTest, EachOutcomeAnswersAsAStoreWould) {
    const struct {
        Outcome outcome;
        std::size_t processed;
        std::vector<engine::StorePurchaseFailure> failures;
        std::vector<std::string> states;
        int kills;
    } cases[] = {
        {Outcome::SUCCESS, 1, {}, {"consumed"}, 0},
        {Outcome::CANCEL, 0, {engine::StorePurchaseFailure::USER_CANCELLED}, {}, 0},
        {Outcome::FAIL, 0, {engine::StorePurchaseFailure::PAYMENT_DECLINED}, {}, 0},
        {Outcome::ASK, 0, {engine::StorePurchaseFailure::USER_CANCELLED}, {}, 0},  // nobody to press Buy
        {Outcome::KILL_AFTER_PAY, 0, {}, {"paid"}, 1},
        {Outcome::KILL_BEFORE_CONSUME, 1, {}, {"paid"}, 1},
        {Outcome::PENDING, 0, {}, {"pending"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SandboxStore::toString(c.outcome));
        fs::remove(dir / "store.db");
        kills = 0;
        auto store = open(c.outcome);
        Buyer buyer;
        start(*store, buyer);
        ASSERT_NE(buyer.controller, nullptr);
        buyer.controller->initiatePurchase("coins2");
        world.advanceFrames(2);
        EXPECT_EQ(buyer.processed.size(), c.processed);
        EXPECT_EQ(buyer.failures, c.failures);
        std::vector<std::string> states;
        for (const auto& p : store->payments()) states.push_back(p.state);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(kills, c.kills);
    }
}

TEST_F(SandboxStoreTest, UnavailableNeverInitialisesAndUnknownProductsAreRefused) {
    auto down = open(Outcome::UNAVAILABLE);
    Buyer buyer;
    start(*down, buyer);
    EXPECT_EQ(buyer.controller, nullptr);
    EXPECT_EQ(buyer.initFailure, engine::StoreInitializationFailure::PURCHASING_UNAVAILABLE);

    auto store = open(Outcome::SUCCESS);
    Buyer other;
    start(*store, other);
    other.controller->initiatePurchase("gems9");
    world.advanceFrames(1);
    EXPECT_EQ(other.failures, (std::vector{engine::StorePurchaseFailure::PRODUCT_UNAVAILABLE}));
    EXPECT_TRUE(store->payments().empty());
}

TEST_F(SandboxStoreTest, UnconsumedPaymentsComeBackAtEveryStartUntilConsumed) {
    std::string transaction;
    {
        auto store = open(Outcome::SUCCESS);
        Buyer buyer;
        buyer.answer = PurchaseProcessingResult::PENDING;
        start(*store, buyer);
        buyer.controller->initiatePurchase("coins2");
        world.advanceFrames(2);
        ASSERT_EQ(buyer.processed.size(), 1u);
        transaction = buyer.processed[0].transactionID;
        EXPECT_NE(buyer.processed[0].receipt.find(transaction), std::string::npos);
    }
    for (int run = 0; run < 2; ++run) {
        auto store = open(Outcome::SUCCESS);
        Buyer buyer;
        buyer.answer = PurchaseProcessingResult::PENDING;
        start(*store, buyer);
        ASSERT_EQ(buyer.processed.size(), 1u) << "run " << run;
        EXPECT_EQ(buyer.processed[0].transactionID, transaction);
    }
    auto store = open(Outcome::SUCCESS);
    Buyer buyer;
    buyer.answer = PurchaseProcessingResult::PENDING;
    start(*store, buyer);
    buyer.controller->confirmPendingPurchase(buyer.processed.at(0));
    Buyer later;
    auto again = open(Outcome::SUCCESS);
    start(*again, later);
    EXPECT_TRUE(later.processed.empty());
}

TEST_F(SandboxStoreTest, APendingPaymentArrivesAfterThirtySecondsOrAtTheNextStart) {
    {
        auto store = open(Outcome::PENDING);
        Buyer buyer;
        start(*store, buyer);
        buyer.controller->initiatePurchase("coins2");
        world.advance(29.5);
        EXPECT_TRUE(buyer.processed.empty());
        world.advance(1);
        EXPECT_EQ(buyer.processed.size(), 1u);
        EXPECT_EQ(store->payments().at(0).state, "consumed");

        // Another one, and the game goes before the 30 s are up.
        buyer.controller->initiatePurchase("coins2");
        world.advance(5);
    }
    auto store = open(Outcome::SUCCESS);
    Buyer buyer;
    start(*store, buyer);
    ASSERT_EQ(buyer.processed.size(), 1u);
    EXPECT_EQ(store->payments().size(), 2u);
    for (const auto& p : store->payments()) EXPECT_EQ(p.state, "consumed");
}

}  // namespace

TEST_F(SandboxStoreTest, ItsSigningKeyIsMadeAtTheFirstPaymentAndKeptForEveryRunAfter) {
    const std::string keyFile = (dir / "key.pem").string();
    int asked = 0;
    auto openKeyed = [&] {
        return std::make_unique<SandboxStore>(
            (dir / "store.db").string(), std::vector<SandboxStore::Product>{{"coins2", "Stack", "$4.99"}},
            Outcome::SUCCESS, SandboxStore::KeySource([&] {
                ++asked;
                return SandboxStore::signingKeyKeptIn(keyFile);
            }));
    };
    auto kept = [&] {
        std::ifstream in(keyFile);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto signatureCheck = [](const std::string& publicKey, const engine::StoreProduct& paid) {
        const std::optional<engine::Json> receipt = engine::parseJson(paid.receipt);
        const std::optional<engine::Json> payload = engine::parseJson(receipt->at("Payload").get<std::string>());
        return engine::AnalyticsLog::verifySignature(publicKey, payload->at("json").get<std::string>(),
                                                     payload->at("signature").get<std::string>());
    };
    std::string publicKey;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto store = openKeyed();
        Buyer buyer;
        start(*store, buyer);
        EXPECT_EQ(asked, run) << "a start makes no key";
        EXPECT_EQ(fs::exists(keyFile), run > 0);
        for (int buy = 0; buy < 2; ++buy) {
            buyer.controller->initiatePurchase("coins2");
            world.advanceFrames(2);
        }
        EXPECT_EQ(asked, run + 1) << "asked for once a run";
        ASSERT_EQ(buyer.processed.size(), 2u);
        if (run == 0) publicKey = SandboxStore::publicKeyBase64(kept());
        EXPECT_EQ(SandboxStore::publicKeyBase64(kept()), publicKey) << "the same key every run";
        for (const engine::StoreProduct& paid : buyer.processed) EXPECT_EQ(signatureCheck(publicKey, paid), "valid");
        EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }

    // What a start cut short might have left is no key: a new one replaces it.
    std::ofstream(keyFile, std::ios::trunc) << "-----BEGIN PRIVATE KEY-----\nMIIEv";
    const std::string fresh = SandboxStore::signingKeyKeptIn(keyFile);
    EXPECT_FALSE(SandboxStore::publicKeyBase64(fresh).empty());
    EXPECT_EQ(kept(), fresh);
}
