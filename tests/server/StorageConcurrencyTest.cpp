#include "StorageTestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

using server::PutResult;
using server::SecretCheck;
using storage_test::hashOf;
using storage_test::StorageTest;
using storage_test::TestDatabase;

namespace {

// Runs `body(i)` on `count` threads released together, so that their first statements collide.
template <class Body>
void runTogether(int count, Body body) {
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

class StorageConcurrencyTest : public StorageTest {};

TEST_P(StorageConcurrencyTest, SixteenClaimersNeverShareAGift) {
    constexpr int DEVICES = 4;
    constexpr int CLAIMERS = 16;
    std::vector<long long> everyone;
    std::map<std::string, std::vector<long long>> addressed;
    for (int i = 0; i < 6; ++i) {
        everyone.push_back(storage().createBroadcast(std::nullopt, "all " + std::to_string(i), i, 0));
        std::string device = "dev-" + std::to_string(i % DEVICES);
        addressed[device].push_back(storage().createBroadcast(device, "one " + std::to_string(i), 0, i));
    }

    std::mutex mutex;
    std::map<std::string, std::vector<long long>> received;
    runTogether(CLAIMERS, [&](int i) {
        std::string device = "dev-" + std::to_string(i % DEVICES);
        while (auto broadcast = storage().claimBroadcast(device)) {
            std::lock_guard lock(mutex);
            received[device].push_back(broadcast->id);
        }
    });

    for (int d = 0; d < DEVICES; ++d) {
        std::string device = "dev-" + std::to_string(d);
        auto expected = everyone;
        expected.insert(expected.end(), addressed[device].begin(), addressed[device].end());
        std::sort(expected.begin(), expected.end());
        auto got = received[device];
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << device;
    }
}

TEST_P(StorageConcurrencyTest, RacingFirstRequestsBindExactlyOneSecret) {
    constexpr int THREADS = 8;
    for (int round = 0; round < 10; ++round) {
        std::string device = "race-" + std::to_string(round);
        std::vector<SecretCheck> results(THREADS);
        runTogether(THREADS, [&](int i) {
            results[static_cast<std::size_t>(i)] =
                storage().bindOrCheckSecret(device, hashOf(static_cast<std::uint8_t>(i)));
        });
        auto bound = std::find(results.begin(), results.end(), SecretCheck::BOUND);
        ASSERT_NE(bound, results.end()) << device;
        EXPECT_EQ(std::count(results.begin(), results.end(), SecretCheck::BOUND), 1) << device;
        EXPECT_EQ(std::count(results.begin(), results.end(), SecretCheck::MISMATCH), THREADS - 1) << device;
        auto winner = static_cast<std::uint8_t>(bound - results.begin());
        EXPECT_EQ(storage().bindOrCheckSecret(device, hashOf(winner)), SecretCheck::MATCH);
    }
}

TEST_P(StorageConcurrencyTest, RacingSavesKeepTheHighestRevision) {
    constexpr int THREADS = 8;
    constexpr int SAVES = 20;
    storage().pushProfile("dev-a", "{}", 0);
    std::atomic<int> handedOver{0};
    runTogether(THREADS, [&](int i) {
        for (int s = 0; s < SAVES; ++s) {
            long long revision = s * THREADS + i + 1;
            // Every writer has fetched the pushed copy; exactly one save may take it over.
            if (storage().putProfile("dev-a", std::to_string(revision), revision, s == 0) ==
                    PutResult::STORED &&
                s == 0) {
                ++handedOver;
            }
        }
    });
    auto stored = storage().getProfile("dev-a");
    EXPECT_EQ(stored->revision, SAVES * THREADS);
    EXPECT_EQ(stored->documentJson, std::to_string(SAVES * THREADS));
    EXPECT_FALSE(stored->forcePush);
    EXPECT_GE(handedOver.load(), 1);
}

// Saves of many devices at once (on SQLite they commit in shared transactions): each one that reports
// STORED is there, and one that fails takes none of the others with it.
TEST_P(StorageConcurrencyTest, SavesArrivingTogetherStandOrFailAlone) {
    constexpr int THREADS = 16;
    constexpr int SAVES = 10;
    std::atomic<int> refused{0};
    runTogether(THREADS, [&](int i) {
        const std::string device = "dev-" + std::to_string(i);
        for (int s = 1; s <= SAVES; ++s) {
            // Every third device's odd saves carry text no database may store.
            bool poisoned = i % 3 == 0 && s % 2 == 1;
            std::string document =
                "{\"plays\":" + std::to_string(s) + (poisoned ? std::string("\0", 1) : "") + "}";
            try {
                EXPECT_EQ(storage().putProfile(device, document, s, false), PutResult::STORED);
                EXPECT_FALSE(poisoned) << device << " save " << s;
            } catch (const server::StorageError&) {
                EXPECT_TRUE(poisoned) << device << " save " << s;
                ++refused;
            }
        }
    });
    EXPECT_EQ(refused.load(), 6 * SAVES / 2);
    for (int i = 0; i < THREADS; ++i) {
        auto stored = storage().getProfile("dev-" + std::to_string(i));
        ASSERT_TRUE(stored) << i;
        EXPECT_EQ(stored->revision, SAVES) << i;
        EXPECT_EQ(stored->documentJson, "{\"plays\":" + std::to_string(SAVES) + "}") << i;
    }
}

TEST_P(StorageConcurrencyTest, RacingPurchasesOfOneOrderCountOnce) {
    constexpr int THREADS = 8;
    std::atomic<int> inserted{0};
    runTogether(THREADS, [&](int i) {
        if (storage().recordPurchase("dev-" + std::to_string(i), "GPA.same", "{}")) {
            ++inserted;
        }
    });
    EXPECT_EQ(inserted.load(), 1);
    EXPECT_EQ(storage().listPurchases(std::nullopt).size(), 1u);
}

// Two Storage objects on one database stand for two keno-server processes: nothing they share lives
// in memory, so every rule must hold between them.
TEST_P(StorageConcurrencyTest, TwoInstancesServeOnePlayerConsistently) {
    auto other = database().open(8);
    ASSERT_TRUE(other);
    server::Storage* instances[] = {&storage(), other.get()};

    EXPECT_EQ(instances[0]->putProfile("dev-a", R"({"plays":10})", 10, false), PutResult::STORED);
    EXPECT_EQ(instances[1]->getProfile("dev-a")->documentJson, R"({"plays":10})");
    EXPECT_EQ(instances[1]->putProfile("dev-a", R"({"plays":9})", 9, false), PutResult::STALE);
    instances[1]->pushProfile("dev-a", R"({"coins":1})", 1);
    EXPECT_EQ(instances[0]->putProfile("dev-a", R"({"plays":11})", 11, false), PutResult::PUSH_PENDING);

    EXPECT_EQ(instances[0]->bindOrCheckSecret("dev-a", hashOf(1)), SecretCheck::BOUND);
    EXPECT_EQ(instances[1]->bindOrCheckSecret("dev-a", hashOf(1)), SecretCheck::MATCH);
    EXPECT_EQ(instances[1]->bindOrCheckSecret("dev-a", hashOf(2)), SecretCheck::MISMATCH);

    EXPECT_TRUE(instances[0]->recordPurchase("dev-a", "GPA.1", "{}"));
    EXPECT_FALSE(instances[1]->recordPurchase("dev-a", "GPA.1", "{}"));

    std::vector<long long> created;
    for (int i = 0; i < 10; ++i) {
        created.push_back(instances[i % 2]->createBroadcast(
            i % 3 ? std::nullopt : std::optional<std::string>("dev-a"), "gift", i, 0));
    }
    std::mutex mutex;
    std::vector<long long> received;
    runTogether(8, [&](int i) {
        while (auto broadcast = instances[i % 2]->claimBroadcast("dev-a")) {
            std::lock_guard lock(mutex);
            received.push_back(broadcast->id);
        }
    });
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, created);

    instances[0]->setVersionRules("android", {1, 2, 3});
    EXPECT_EQ(instances[1]->getVersionRules("android")->recommendBelow, 2);
    auto set = instances[1]->publishChallenges(std::string("7"), false, "[]");
    EXPECT_EQ(instances[0]->getChallenges(100, false)->id, set);
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageConcurrencyTest,
                         ::testing::Values(TestDatabase::SQLITE, TestDatabase::POSTGRES),
                         [](const auto& info) { return info.param; });

}  // namespace
