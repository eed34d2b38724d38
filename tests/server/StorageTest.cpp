#include "StorageTestDatabase.h"

#include "server/storage/Migrations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using server::PutResult;
using server::SecretCheck;
using storage_test::hashOf;
using storage_test::StorageTest;
using storage_test::TestDatabase;

namespace {

TEST_P(StorageTest, ProfileIsStoredAndAnOlderRevisionRefused) {
    EXPECT_FALSE(storage().getProfile("dev-a"));

    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":5})", 5, false), PutResult::STORED);
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":5,"coins":1})", 5, false), PutResult::STORED);
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":4})", 4, false), PutResult::STALE);

    auto stored = storage().getProfile("dev-a");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->documentJson, R"({"plays":5,"coins":1})");
    EXPECT_EQ(stored->revision, 5);
    EXPECT_FALSE(stored->forcePush);

    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":9})", 9, false), PutResult::STORED);
    EXPECT_EQ(storage().getProfile("dev-a")->revision, 9);
    EXPECT_FALSE(storage().getProfile("dev-b"));
}

TEST_P(StorageTest, PushedProfileWaitsForADeviceThatHasFetchedIt) {
    storage().putProfile("dev-a", R"({"plays":100})", 100, false);
    storage().pushProfile("dev-a", R"({"plays":3,"coins":5000})", 3);

    auto pushed = storage().getProfile("dev-a");
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(pushed->forcePush);
    EXPECT_EQ(pushed->revision, 3);
    EXPECT_EQ(pushed->documentJson, R"({"plays":3,"coins":5000})");

    // The device has not fetched the pushed copy: a higher revision does not beat the operator.
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":101})", 101, false), PutResult::PUSH_PENDING);
    EXPECT_EQ(storage().getProfile("dev-a")->documentJson, R"({"plays":3,"coins":5000})");

    // It has: its save carries the flag and hands the copy back as an ordinary one.
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":4,"coins":5000})", 4, true), PutResult::STORED);
    auto handedOver = storage().getProfile("dev-a");
    EXPECT_FALSE(handedOver->forcePush);
    EXPECT_EQ(handedOver->revision, 4);

    // The device keeps sending the flag it read; from now on only revisions count.
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":2})", 2, true), PutResult::STALE);
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":5})", 5, true), PutResult::STORED);
    EXPECT_EQ(storage().putProfile("dev-a", R"({"plays":6})", 6, false), PutResult::STORED);
}

TEST_P(StorageTest, PushedProfileRulesTable) {
    struct Case {
        long long pushedRevision;
        long long saveRevision;
        bool carries;
        PutResult expected;
    };
    const Case cases[] = {
        {10, 11, false, PutResult::PUSH_PENDING}, {10, 9, false, PutResult::PUSH_PENDING},
        {10, 10, true, PutResult::STORED},        {10, 11, true, PutResult::STORED},
        {10, 9, true, PutResult::STALE},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string device = "push-" + std::to_string(n++);
        storage().pushProfile(device, "{}", c.pushedRevision);
        EXPECT_EQ(storage().putProfile(device, "{\"saved\":1}", c.saveRevision, c.carries), c.expected)
            << "pushed " << c.pushedRevision << ", save " << c.saveRevision << (c.carries ? " carrying" : "");
        EXPECT_EQ(storage().getProfile(device)->forcePush, c.expected != PutResult::STORED);
    }
}

TEST_P(StorageTest, PushReplacesWhateverTheRevisionAndCreatesMissingProfiles) {
    storage().pushProfile("fresh", R"({"coins":1})", 0);
    EXPECT_TRUE(storage().getProfile("fresh")->forcePush);

    storage().putProfile("dev-a", "{}", 50, false);
    storage().pushProfile("dev-a", R"({"coins":2})", 1);
    storage().pushProfile("dev-a", R"({"coins":3})", 0);
    auto stored = storage().getProfile("dev-a");
    EXPECT_EQ(stored->documentJson, R"({"coins":3})");
    EXPECT_EQ(stored->revision, 0);
    EXPECT_TRUE(stored->forcePush);
}

TEST_P(StorageTest, SecretIsBoundOnFirstUseThenChecked) {
    EXPECT_EQ(storage().bindOrCheckSecret("dev-a", hashOf(1)), SecretCheck::BOUND);
    EXPECT_EQ(storage().bindOrCheckSecret("dev-a", hashOf(1)), SecretCheck::MATCH);
    EXPECT_EQ(storage().bindOrCheckSecret("dev-a", hashOf(2)), SecretCheck::MISMATCH);

    auto oneBitOff = hashOf(1);
    oneBitOff[31] ^= 1;
    EXPECT_EQ(storage().bindOrCheckSecret("dev-a", oneBitOff), SecretCheck::MISMATCH);

    EXPECT_EQ(storage().bindOrCheckSecret("dev-b", hashOf(2)), SecretCheck::BOUND);
    EXPECT_EQ(storage().bindOrCheckSecret("dev-a", hashOf(1)), SecretCheck::MATCH);
}

TEST_P(StorageTest, PurchaseIsRecordedOncePerOrderNumber) {
    EXPECT_TRUE(storage().recordPurchase("dev-a", "GPA.1", R"({"order_number":"GPA.1","qty":1})"));
    EXPECT_FALSE(storage().recordPurchase("dev-a", "GPA.1", R"({"order_number":"GPA.1","qty":1})"));
    // Replayed by another device, the order is still the one already counted.
    EXPECT_FALSE(storage().recordPurchase("dev-b", "GPA.1", R"({"order_number":"GPA.1","qty":9})"));
    EXPECT_TRUE(storage().recordPurchase("dev-a", "GPA.2", R"({"qty":2})"));
    EXPECT_TRUE(storage().recordPurchase("dev-b", "GPA.3", R"({"qty":3})"));

    auto ofA = storage().listPurchases(std::string("dev-a"));
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[0].orderNumber, "GPA.2");
    EXPECT_EQ(ofA[1].orderNumber, "GPA.1");
    EXPECT_EQ(ofA[1].bodyJson, R"({"order_number":"GPA.1","qty":1})");
    EXPECT_EQ(ofA[1].device, "dev-a");
    EXPECT_GT(ofA[1].createdAtMs, 0);

    auto all = storage().listPurchases(std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].orderNumber, "GPA.3");
    EXPECT_EQ(storage().listPurchases(std::nullopt, 1).size(), 1u);
    EXPECT_TRUE(storage().listPurchases(std::string("nobody")).empty());
}

TEST_P(StorageTest, BroadcastsAreClaimedOldestFirstOncePerDevice) {
    auto everyone1 = storage().createBroadcast(std::nullopt, "Welcome", 100, 0);
    auto forA = storage().createBroadcast(std::string("dev-a"), "Sorry about that", 500, 2);
    auto forB = storage().createBroadcast(std::string("dev-b"), "For you", 1, 1);
    auto everyone2 = storage().createBroadcast(std::nullopt, "Weekend", 0, 3);

    auto claimAll = [&](const std::string& device) {
        std::vector<long long> ids;
        while (auto broadcast = storage().claimBroadcast(device)) {
            ids.push_back(broadcast->id);
        }
        return ids;
    };
    auto first = storage().claimBroadcast("dev-a");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, everyone1);
    EXPECT_EQ(first->message, "Welcome");
    EXPECT_EQ(first->coins, 100);
    EXPECT_EQ(first->powerups, 0);
    auto second = storage().claimBroadcast("dev-a");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, forA);
    EXPECT_EQ(second->message, "Sorry about that");
    EXPECT_EQ(second->coins, 500);
    EXPECT_EQ(second->powerups, 2);

    EXPECT_EQ(claimAll("dev-a"), (std::vector<long long>{everyone2}));
    EXPECT_EQ(claimAll("dev-b"), (std::vector<long long>{everyone1, forB, everyone2}));
    EXPECT_EQ(claimAll("dev-c"), (std::vector<long long>{everyone1, everyone2}));
    EXPECT_FALSE(storage().claimBroadcast("dev-a"));

    // A gift created later reaches the devices that have had all the earlier ones.
    auto later = storage().createBroadcast(std::nullopt, "Later", 7, 0);
    EXPECT_EQ(claimAll("dev-a"), (std::vector<long long>{later}));

    auto listed = storage().listBroadcasts();
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].id, later);
    EXPECT_EQ(listed[0].claims, 1);
    EXPECT_FALSE(listed[0].device);
    EXPECT_EQ(listed[4].id, everyone1);
    EXPECT_EQ(listed[4].claims, 3);
    EXPECT_EQ(listed[2].device, std::optional<std::string>("dev-b"));
    EXPECT_EQ(listed[2].claims, 1);
}

TEST_P(StorageTest, SupportInboxListsNewestFirst) {
    auto first =
        storage().addSupportMessage("dev-a", "Ann", "ann@example.com", "Lost my coins", R"({"id":"dev-a"})");
    auto second = storage().addSupportMessage("dev-b", "", "", "Hi \"there\" 🎱", R"({"id":"dev-b"})");
    EXPECT_GT(second, first);

    auto inbox = storage().listSupportMessages();
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].id, second);
    EXPECT_EQ(inbox[0].message, "Hi \"there\" 🎱");
    EXPECT_EQ(inbox[1].device, "dev-a");
    EXPECT_EQ(inbox[1].name, "Ann");
    EXPECT_EQ(inbox[1].email, "ann@example.com");
    EXPECT_EQ(inbox[1].message, "Lost my coins");
    EXPECT_EQ(inbox[1].bodyJson, R"({"id":"dev-a"})");
    EXPECT_EQ(storage().listSupportMessages(1).size(), 1u);
}

TEST_P(StorageTest, AccountUpdateKeepsWhatTheUpdateLeavesOut) {
    EXPECT_FALSE(storage().getAccount("dev-a"));

    // Token registration comes first on a new install: no name, e-mail or opt-in yet.
    storage().updateAccount(
        "dev-a", {std::nullopt, std::nullopt, std::nullopt, "Pixel 7 - Android 14", "tok-1", false});
    auto account = storage().getAccount("dev-a");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "");
    EXPECT_EQ(account->optIn, "");
    EXPECT_EQ(account->pushToken, "tok-1");

    storage().updateAccount(
        "dev-a", {"Ann", "ann@example.com", "1", "Pixel 7 - Android 14", std::nullopt, std::nullopt});
    storage().updateAccount(
        "dev-a", {std::nullopt, std::nullopt, std::nullopt, "Pixel 8 - Android 15", "tok-2", true});
    account = storage().getAccount("dev-a");
    EXPECT_EQ(account->device, "dev-a");
    EXPECT_EQ(account->name, "Ann");
    EXPECT_EQ(account->email, "ann@example.com");
    EXPECT_EQ(account->optIn, "1");
    EXPECT_EQ(account->deviceName, "Pixel 8 - Android 15");
    EXPECT_EQ(account->pushToken, "tok-2");
    EXPECT_TRUE(account->pushOptOut);

    // An empty text is a value the player chose, not an absent one.
    storage().updateAccount("dev-a", {"", "", "0", std::nullopt, std::nullopt, std::nullopt});
    account = storage().getAccount("dev-a");
    EXPECT_EQ(account->name, "");
    EXPECT_EQ(account->optIn, "0");
    EXPECT_EQ(account->pushToken, "tok-2");
}

TEST_P(StorageTest, PushAccountsAreThoseWithATokenThatDidNotOptOut) {
    storage().updateAccount("with-token", {std::nullopt, std::nullopt, std::nullopt, "", "tok-a", false});
    storage().updateAccount("opted-out", {std::nullopt, std::nullopt, std::nullopt, "", "tok-b", true});
    storage().updateAccount("no-token", {"Bo", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt});

    auto accounts = storage().listPushAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].device, "with-token");
    EXPECT_EQ(accounts[0].pushToken, "tok-a");
}

TEST_P(StorageTest, VersionRulesAreReplacedPerPlatform) {
    EXPECT_FALSE(storage().getVersionRules("android"));

    storage().setVersionRules("android", {100, 140, std::nullopt});
    storage().setVersionRules("ios", {std::nullopt, std::nullopt, 7});
    auto android = storage().getVersionRules("android");
    ASSERT_TRUE(android);
    EXPECT_EQ(android->forceBelow, 100);
    EXPECT_EQ(android->recommendBelow, 140);
    EXPECT_FALSE(android->rewardedBelow);

    storage().setVersionRules("android", {std::nullopt, 150, 120});
    android = storage().getVersionRules("android");
    EXPECT_FALSE(android->forceBelow);
    EXPECT_EQ(android->recommendBelow, 150);
    EXPECT_EQ(android->rewardedBelow, 120);
    EXPECT_EQ(storage().getVersionRules("ios")->rewardedBelow, 7);
}

TEST_P(StorageTest, ChallengesServeTheNewestSetWithOrWithoutDrafts) {
    EXPECT_FALSE(storage().getChallenges(142, false));
    EXPECT_FALSE(storage().getChallenges(142, true));

    auto draftOnly = storage().publishChallenges(std::string("0.9"), true, R"([{"id":"d0"}])");
    EXPECT_FALSE(storage().getChallenges(142, false));
    EXPECT_EQ(storage().getChallenges(142, true)->id, draftOnly);

    auto published = storage().publishChallenges(std::string("1.0"), false, R"([{"id":"a"},{"id":"b"}])");
    auto draft = storage().publishChallenges(std::nullopt, true, R"([{"id":"c"}])");

    auto live = storage().getChallenges(142, false);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->id, published);
    EXPECT_EQ(live->versionText, "1.0");
    EXPECT_FALSE(live->draft);
    EXPECT_EQ(live->challengesJson, R"([{"id":"a"},{"id":"b"}])");

    auto preview = storage().getChallenges(142, true);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->id, draft);
    EXPECT_EQ(preview->versionText, "");
    EXPECT_TRUE(preview->draft);

    auto sets = storage().listChallengeSets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].id, draft);
    EXPECT_EQ(sets[2].id, draftOnly);
}

TEST_P(StorageTest, ReopeningKeepsDataAndAppliesNoMigrationTwice) {
    storage().putProfile("dev-a", R"({"plays":1})", 1, false);
    _storage.reset();
    for (int i = 0; i < 2; ++i) {
        auto reopened = database().open();
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->getProfile("dev-a")->documentJson, R"({"plays":1})");
    }
    auto rows = database().connect()->exec("SELECT COUNT(*), MAX(version) FROM schema_version").rows;
    auto known = static_cast<long long>(server::Migrations::list(server::SqlDialect::SQLITE).size());
    EXPECT_EQ(server::SqlConnection::toInteger(rows.at(0).at(0)), known);
    EXPECT_EQ(server::SqlConnection::toInteger(rows.at(0).at(1)), known);
}

TEST_P(StorageTest, DatabaseFromANewerServerIsRefused) {
    _storage.reset();
    database().connect()->exec("INSERT INTO schema_version (version, applied_at) VALUES (999, 0)");
    std::string error;
    EXPECT_FALSE(server::openStorage(database().url(), error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST_P(StorageTest, HealthCheckAnswers) {
    EXPECT_TRUE(storage().healthCheck());
}

TEST_P(StorageTest, ConnectionsTheDatabaseClosedAreReplaced) {
    if (!database().isPostgres()) {
        GTEST_SKIP() << "an SQLite connection is a file handle; nothing can close it from outside";
    }
    // As a database restart or an idle timeout would; waits until they are really gone.
    auto closeStorageConnections = [&] {
        const std::string others =
            " FROM pg_stat_activity WHERE application_name = current_setting('application_name')"
            " AND pid <> pg_backend_pid()";
        auto admin = database().connect();
        admin->exec("SELECT pg_terminate_backend(pid)" + others);
        for (int i = 0; i < 500; ++i) {
            if (server::SqlConnection::toInteger(admin->exec("SELECT COUNT(*)" + others).rows.at(0).at(0)) ==
                0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the storage's connections did not go away";
    };
    storage().putProfile("dev-a", "{}", 1, false);
    closeStorageConnections();
    EXPECT_EQ(storage().putProfile("dev-a", "{}", 2, false), PutResult::STORED);
    closeStorageConnections();
    EXPECT_EQ(storage().getProfile("dev-a")->revision, 2);
    EXPECT_TRUE(storage().healthCheck());
}

TEST_P(StorageTest, TextIsStoredAsDataNeverAsSql) {
    const std::string hostile = "x'); DROP TABLE profiles; --";
    EXPECT_EQ(storage().putProfile(hostile, R"({"name":"Robert'); --"})", 1, false), PutResult::STORED);
    EXPECT_TRUE(storage().recordPurchase(hostile, hostile, hostile));
    EXPECT_EQ(storage().getProfile(hostile)->documentJson, R"({"name":"Robert'); --"})");
    EXPECT_EQ(storage().listPurchases(hostile).at(0).orderNumber, hostile);
}

TEST_P(StorageTest, TextWithANulCharacterIsRefusedRatherThanCut) {
    const std::string forged("victim\0x", 8);
    EXPECT_THROW(storage().bindOrCheckSecret(forged, hashOf(1)), server::StorageError);
    EXPECT_THROW(storage().putProfile(forged, "{}", 1, false), server::StorageError);
    EXPECT_EQ(storage().bindOrCheckSecret("victim", hashOf(2)), SecretCheck::BOUND);
    EXPECT_FALSE(storage().getProfile("victim"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest,
                         ::testing::Values(TestDatabase::SQLITE, TestDatabase::POSTGRES),
                         [](const auto& info) { return info.param; });

TEST(StorageOpen, UnknownOrBrokenUrlsAreReportedWithoutTheirPassword) {
    std::string error;
    EXPECT_FALSE(server::openStorage("mysql://root:hunter2@localhost/keno", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;

    EXPECT_FALSE(server::openStorage("sqlite:", error));
    EXPECT_FALSE(error.empty());

    EXPECT_FALSE(server::openStorage("sqlite:/nonexistent-dir/deeper/keno.db", error));
    EXPECT_NE(error.find("SQLite"), std::string::npos) << error;

    // Port 1 on loopback: refused at once.
    EXPECT_FALSE(server::openStorage("postgresql://keno:hunter2@127.0.0.1:1/keno?connect_timeout=2", error));
    EXPECT_NE(error.find("PostgreSQL"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST(StorageOpen, InMemoryDatabaseWorks) {
    std::string error;
    auto storage = server::openStorage("sqlite::memory:", error);
    ASSERT_TRUE(storage) << error;
    storage->putProfile("dev-a", "{}", 1, false);
    EXPECT_TRUE(storage->getProfile("dev-a"));
}

}  // namespace
