/*
 * Tests the path of an analytics call from the event helpers through the shared manager to its
 * back ends. Recording back ends show what the manager forwards and drops, while the phone back
 * end writes through the desktop log to a file that is read back line by line. A sandbox store
 * supplies a really signed receipt for the purchase checks. The manager is one instance for the
 * whole process, so it is reset around each fixture test, and back ends must be installed before
 * the calls they are to see.
 */
#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "store/AnalyticsManager.h"
#include "engine/platform/AnalyticsLog.h"
#include "engine/platform/SandboxStore.h"
#include "engine/platform/Store.h"
#include "store/AnalyticsAndroid.h"
#include "store/AnalyticsEvents.h"
#include "store/IAPContext.h"
#include "store/RecordingAnalytics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The manager outlives a single test, so it is reset on both sides: before, against state left by
// others, and after, so that back ends installed here receive nothing from later tests.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { AnalyticsManager::resetInstance(); }
    void TearDown() override { AnalyticsManager::resetInstance(); }
};

// A last line without a newline is returned too, which lets a half-written record be seen. A file
// that can't be opened gives an empty list.
std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TempDir {
public:
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("keno-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left under the same name goes first, because the log appends and old lines
        // would upset the line counts.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Early events are lost, not queued: level 2 never reaches the recorder installed after it, so the
// only entry is level 3.
TEST_F(AnalyticsTest, EventsBeforeAnyBackEndAreDropped) {
    AnalyticsManager::LogEvent("LevelUp", {{"level", "2"}});
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    EXPECT_TRUE(recorder->entries.empty());
    AnalyticsManager::LogEvent("LevelUp", {{"level", "3"}});
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].parameter("level"), "3");
}

TEST_F(AnalyticsTest, ForwardsEveryCallToEveryInstalledBackEnd) {
    AnalyticsContext context;
    context._attribution._appID = "com.velmora.keno";
    AnalyticsManager::instance()->setContext(context);
    auto* first = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    auto* second = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    // Installing the second back end must not initialize the first again, so each count stays at
    // 1.
    EXPECT_EQ(first->initializeCount, 1);
    EXPECT_EQ(second->initializeCount, 1);

    AnalyticsManager::LogEvent("bet_1000");
    AnalyticsManager::LogEvent("LevelUp", {{"level", "4"}, {"purchaser", AnalyticsManager::flag(false)}});
    AnalyticsManager::LogConversionEvent("FTD", {{"Level", "4"}});
    AnalyticsManager::SetUserProperty("tier", "gold");
    AnalyticsManager::OnApplicationFocus(false);

    for (const RecordingAnalytics* recorder : {first, second}) {
        // The five calls above land at indexes 0 to 4 in call order; initialization is counted
        // apart and adds no entry.
        ASSERT_EQ(recorder->entries.size(), 5u);
        EXPECT_EQ(recorder->entries[0].kind, RecordingAnalytics::Kind::EVENT);
        // The bare event carries no map at all, not an empty one.
        EXPECT_FALSE(recorder->entries[0].parameters.has_value());
        EXPECT_EQ(recorder->entries[1].parameter("purchaser"), "False");
        EXPECT_EQ(recorder->entries[2].kind, RecordingAnalytics::Kind::CONVERSION);
        EXPECT_EQ(recorder->entries[2].name, "FTD");
        EXPECT_EQ(recorder->entries[3].property, "gold");
        EXPECT_EQ(recorder->entries[4].kind, RecordingAnalytics::Kind::FOCUS);
        EXPECT_FALSE(recorder->entries[4].focus);
    }

    // The first removal finds the back end and the second finds nothing. The later bet_1000 still
    // reaches the other recorder, giving 2 with the one logged earlier.
    EXPECT_TRUE(AnalyticsManager::instance()->uninstall(first));
    EXPECT_FALSE(AnalyticsManager::instance()->uninstall(first));
    AnalyticsManager::LogEvent("bet_1000");
    EXPECT_EQ(second->count("bet_1000"), 2u);
}

TEST_F(AnalyticsTest, PurchaseWithoutCatalogueEntryIsDropped) {
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    AnalyticsManager::LogPurchaseEvent(nullptr, nullptr);
    EXPECT_TRUE(recorder->entries.empty());
}

// Parameter values are strings, so the exact spelling, capital letter included, is what a back end
// receives.
TEST(AnalyticsFlag, BooleansAreCapitalisedWords) {
    EXPECT_EQ(AnalyticsManager::flag(true), "True");
    EXPECT_EQ(AnalyticsManager::flag(false), "False");
}

// The desktop's services behind the phone back end: one parsable line per call in analytics.jsonl.
class AnalyticsLogTest : public AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        file = dir.path / engine::AnalyticsLog::kFileName;
        log = std::make_unique<engine::AnalyticsLog>(file);
        // One log object plays both services, so events and attribution calls end up in the same
        // file in call order.
        engine::AnalyticsService::setInstance(log.get());
        engine::AttributionService::setInstance(log.get());
    }
    void TearDown() override {
        // The services were given a raw pointer to the log, which the fixture destroys after this,
        // so they must let go of it first.
        engine::AnalyticsService::setInstance(nullptr);
        engine::AttributionService::setInstance(nullptr);
        AnalyticsTest::TearDown();
    }
    // Unparsable lines are skipped, so an index here can be lower than the index of the same
    // record in readLines.
    std::vector<engine::Json> jsonLines() const {
        std::vector<engine::Json> out;
        for (const std::string& line : readLines(file)) {
            // A torn line (from a killed run) is the uploader's problem, not a reader's.
            if (auto json = engine::parseJson(line)) out.push_back(*json);
        }
        return out;
    }

    // Members are destroyed in reverse order: the log goes before its directory, and the scoped
    // clock before the clock it points to. Keep this order of declaration.
    TempDir dir;
    std::filesystem::path file;
    std::unique_ptr<engine::AnalyticsLog> log;
    // A fixed time lets the utc field be compared exactly.
    engine::ManualClock clock{1'797'984'000'123};
    engine::ScopedClock scopedClock{&clock};
};

TEST_F(AnalyticsLogTest, EventsAndConversionsAppendOneLineEachAfterWhatWasThere) {
    {
        // A line from an earlier run stays in front; one a kill left half-written is closed off.
        std::ofstream(file) << R"({"name":"earlier","utc":"2026-12-22T00:00:00.000Z"})" << '\n' << R"({"name":"tor)";
    }
    AnalyticsContext context;
    context._attribution._appID = "com.velmora.keno";
    context._attribution._devKey = "not-to-be-logged";
    AnalyticsManager::instance()->setContext(context);
    AnalyticsManager::instance()->install(std::make_unique<AnalyticsAndroid>());
    AnalyticsEvents::collectedBonus(1250, 7);
    AnalyticsEvents::notificationReceived();
    AnalyticsEvents::ftd(true, "<= 10", "<= 14");

    const auto lines = readLines(file);
    // Seven lines: two from before, one written at installation, one each for the bonus and the
    // notification, and two for ftd, which sends an event and a conversion.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], R"({"name":"earlier","utc":"2026-12-22T00:00:00.000Z"})");
    EXPECT_EQ(lines[1], R"({"name":"tor)");
    // The start line may say that attribution is configured, but must not contain the key itself.
    EXPECT_EQ(lines[2].find("not-to-be-logged"), std::string::npos);
    // Compared as text, this pins the field order and shows that numbers are written as strings,
    // such as "1250".
    EXPECT_EQ(lines[3], R"({"name":"Collected_Bonus","parameters":{"coins":"1250","level":"7"},)"
                        R"("utc":")" +
                            engine::DateTime::utc(clock.nowUtcMs()).toString() + R"("})");
    const auto json = jsonLines();
    // The torn line doesn't parse, so six of the seven remain, and from index 1 on json[i] is
    // lines[i + 1].
    ASSERT_EQ(json.size(), 6u);
    EXPECT_EQ(json[1]["configured"], true);
    EXPECT_EQ(json[3]["name"], "notification_received");
    EXPECT_FALSE(json[3].contains("parameters")) << "a bare event has no parameter map";
    EXPECT_EQ(json[4]["name"], "FTD");
    EXPECT_FALSE(json[4].contains("kind"));
    EXPECT_EQ(json[5]["kind"], "conversion");
    EXPECT_EQ(json[5]["parameters"]["DaysFromStart"], "<= 14");
}

TEST_F(AnalyticsLogTest, PurchasesAreValidatedAgainstTheStoreKeyWithTheCataloguePriceInUsd) {
    const std::string pem = engine::SandboxStore::generateSigningKey();
    // A second, unrelated key pair, used to check a genuine receipt against the wrong public key.
    const std::string otherPem = engine::SandboxStore::generateSigningKey();
    ASSERT_FALSE(pem.empty());
    TempDir storeDir;
    engine::SandboxStore store((storeDir.path / "store.db").string(), {{"coins2", "Stack", "$4.99"}},
                               engine::SandboxStore::Outcome::SUCCESS, pem);
    // A receipt signed by the sandbox store, read the way a real one is.
    struct Buyer : engine::StoreListener {
        engine::StoreController* controller = nullptr;
        std::vector<engine::StoreProduct> paid;
        void OnInitialized(engine::StoreController* c) override { controller = c; }
        void OnInitializeFailed(engine::StoreInitializationFailure) override {}
        engine::PurchaseProcessingResult ProcessPurchase(const engine::StoreProduct& p) override {
            // The product is copied, so its receipt can be reused and altered after the callback
            // has returned.
            paid.push_back(p);
            return engine::PurchaseProcessingResult::COMPLETE;
        }
        void OnPurchaseFailed(const engine::StoreProduct&, engine::StorePurchaseFailure) override {}
    } buyer;
    engine::World world;
    // The store answers through the listener as the world's frames advance, so the controller is
    // checked only after a frame, and the purchase after two more.
    store.initialize(&buyer, {"coins2"});
    world.advanceFrames(1);
    ASSERT_NE(buyer.controller, nullptr);
    buyer.controller->initiatePurchase("coins2");
    world.advanceFrames(2);
    ASSERT_EQ(buyer.paid.size(), 1u);

    IAPContext pack;
    pack._sku = "coins2";
    pack._cost = 4.99f;
    engine::StoreProduct forged = buyer.paid[0];
    // This receipt keeps the expected layout but its signature doesn't match, so it is reported as
    // invalid. The next one has no such layout and yields no purchase line.
    forged.receipt = R"({"Payload":"{\"json\":\"{}\",\"signature\":\"AAAA\"}"})";
    engine::StoreProduct unreadable = buyer.paid[0];
    unreadable.receipt = "not a receipt";
    // The genuine receipt meets the matching key, another key, no key and a malformed key; the two
    // altered receipts meet the matching key, so only the receipt can be the cause.
    const struct {
        std::string key;
        const engine::StoreProduct* product;
        std::string validation;  // empty: no line at all
    } cases[] = {
        {engine::SandboxStore::publicKeyBase64(pem), &buyer.paid[0], "valid"},
        {engine::SandboxStore::publicKeyBase64(otherPem), &buyer.paid[0], "invalid"},
        {engine::SandboxStore::publicKeyBase64(pem), &forged, "invalid"},
        {"", &buyer.paid[0], "no-key"},
        {"bm90IGEga2V5", &buyer.paid[0], "bad-key"},
        {engine::SandboxStore::publicKeyBase64(pem), &unreadable, ""},
    };
    std::size_t expectedLines = 0;
    for (const auto& c : cases) {
        // Dropping the previous back end makes each purchase pass through one key only. The file
        // is not cleared, so lines pile up across the cases.
        AnalyticsManager::resetInstance();
        AnalyticsManager::instance()->install(std::make_unique<AnalyticsAndroid>(c.key));
        AnalyticsManager::LogPurchaseEvent(&pack, c.product);
        if (c.validation.empty()) continue;
        const auto json = jsonLines();
        ++expectedLines;
        // Each install logs the attribution start line too.
        ASSERT_FALSE(json.empty());
        // The purchase is logged after the installation's own line, so the newest line is the one
        // to check.
        const engine::Json& line = json.back();
        EXPECT_EQ(line["kind"], "purchase");
        EXPECT_EQ(line["validation"], c.validation) << c.key;
        EXPECT_EQ(line["sku"], "coins2");
        EXPECT_EQ(line["order"], buyer.paid[0].transactionID);
        // The price comes from the pack's 4.99f and must be printed with two decimals, without
        // float noise.
        EXPECT_EQ(line["price"], "4.99");
        EXPECT_EQ(line["currency"], "USD");
    }
    std::size_t purchaseLines = 0;
    // Lines without a kind count as empty text. Six cases give five purchase lines, as the
    // unreadable receipt adds none.
    for (const auto& line : jsonLines()) purchaseLines += line.value("kind", "") == "purchase" ? 1 : 0;
    EXPECT_EQ(purchaseLines, expectedLines) << "an unreadable receipt is only a diagnostic";
}

TEST(AnalyticsCatalogue, EveryEventIsListedOnceWithItsKeys) {
    std::set<std::string> names;
    // insert reports false for a name already in the set, so a duplicate fails here and not just
    // in the total.
    for (const auto& definition : AnalyticsEvents::all()) EXPECT_TRUE(names.insert(definition.name).second);
    EXPECT_EQ(names.size(), 22u);
    ASSERT_NE(AnalyticsEvents::find("FTD"), nullptr);
    EXPECT_TRUE(AnalyticsEvents::find("FTD")->conversion);
    const auto& keys = AnalyticsEvents::find("daily_goal_go")->keys;
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), (std::vector<std::string>{"id", "trait", "location"}));
    EXPECT_EQ(AnalyticsEvents::find("spin"), nullptr);
}

// Each logger sends exactly the keys its catalogue entry lists; LevelUp at 10 brings Level_Ten with the
// same values.
TEST_F(AnalyticsTest, LoggersSendExactlyTheCatalogueKeys) {
    auto* recorder = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    AnalyticsEvents::locationLoaded("Classic", true);
    AnalyticsEvents::maxBetPushed(500);
    AnalyticsEvents::usedPowerup(3, "Classic");
    AnalyticsEvents::bet1000();
    AnalyticsEvents::miniGamePlayed("Frontier", 4, false, true);
    AnalyticsEvents::levelUp(10, false, false);
    AnalyticsEvents::levelUp(20, true, false);
    AnalyticsEvents::collectedBonus(100, 1);
    AnalyticsEvents::achievementLevelUp("Classic_spins", "GOLD", "Classic");
    AnalyticsEvents::dailyGoalRewardTier(2);
    AnalyticsEvents::dailyGoalGo("g1", "spin", "CLASSIC");
    AnalyticsEvents::dailyGoalsReset(5);
    AnalyticsEvents::challengeCompleted("c1", "Weekend", "spin");
    AnalyticsEvents::bonusWheel("COINS", 500);
    AnalyticsEvents::piggyClicked(2500, 5);
    AnalyticsEvents::piggyPurchaseAttempt(2500, 5);
    AnalyticsEvents::notificationReceived();
    AnalyticsEvents::raterAwarded(3);
    AnalyticsEvents::raterIgnored(3);
    AnalyticsEvents::raterRateClicked(3);
    AnalyticsEvents::ftd(false, "> 10", "null");

    std::set<std::string> seen;
    for (const auto& entry : recorder->entries) {
        const AnalyticsEvents::Definition* definition = AnalyticsEvents::find(entry.name);
        ASSERT_NE(definition, nullptr) << entry.name;
        std::vector<std::string> keys;
        if (entry.parameters)
            for (const auto& [key, value] : *entry.parameters) keys.push_back(key);
        std::vector<std::string> expected(definition->keys.begin(), definition->keys.end());
        // The recorded keys are expected in sorted order while the catalogue keeps its own: id,
        // trait, location becomes id, location, trait before comparing.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << entry.name;
        // An event with no catalogue keys must have no parameter map; an empty map would fail
        // here.
        EXPECT_EQ(entry.parameters.has_value(), !definition->keys.empty()) << entry.name;
        // Conversions are left out, so the FTD conversion can't stand in for a missing FTD event.
        if (entry.kind == RecordingAnalytics::Kind::EVENT) seen.insert(entry.name);
    }
    // Names are unique in the catalogue, so equal sizes mean that every listed event was sent. A
    // new catalogue entry needs a call above.
    EXPECT_EQ(seen.size(), AnalyticsEvents::all().size());
    // Index 5 is the LevelUp from levelUp(10), after one entry from each of the five calls before
    // it. Adding a logger call ahead of it shifts this index.
    EXPECT_EQ(recorder->last("Level_Ten")->parameters, recorder->entries[5].parameters);
}

}  // namespace
