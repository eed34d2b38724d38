/*
 * Checks the ad manager in a simulated world: which requests put up the loading screen, when a
 * flow ends and whether the reward callback runs. The fixture resets the shared loading state
 * around each test and counts ended flows.
 */
#include "app/Loading.h"
#include "engine/World.h"
#include "store/AdManager.h"

#include <gtest/gtest.h>

class AdManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Loading::resetInstance();
        ads = world.instantiate<AdManager>();
        ads->OnAdCompleteRewardedEvent.add([this] { ++flowsEnded; });
    }
    void TearDown() override { Loading::resetInstance(); }

    engine::World world;
    AdManager* ads = nullptr;
    int flowsEnded = 0;
};

TEST_F(AdManagerTest, InterstitialRequestsAreRecordedAndOnlyAShowCoversTheScreen) {
    EXPECT_EQ(AdManager::instance(), ads);
    ads->requestInterstitial(false);
    EXPECT_FALSE(Loading::showing());
    ads->requestInterstitial(true);
    EXPECT_TRUE(Loading::showing());
    EXPECT_EQ(ads->interstitialRequests(), (std::vector<bool>{false, true}));
    world.advanceFrames(2);
    EXPECT_FALSE(Loading::showing());
    EXPECT_FALSE(ads->wantsToWatch());
    // Both requests end a flow, the one with false included, so the count is 2.
    EXPECT_EQ(flowsEnded, 2);
}

TEST_F(AdManagerTest, ARewardedRequestWithoutANetworkStillCompletesOnce) {
    int completions = 0;
    ads->requestRewarded([&] { ++completions; });
    EXPECT_TRUE(Loading::showing());
    EXPECT_EQ(completions, 0);
    // The callback is not run inside the request; it arrives once world time has moved on, here by
    // 31.
    world.advance(31);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Loading::showing());
}

TEST_F(AdManagerTest, AnInterstitialDropsAPendingRewardedCompletion) {
    int completions = 0;
    ads->requestRewarded([&] { ++completions; });
    ads->requestInterstitial(false);
    world.advance(1);
    EXPECT_EQ(completions, 0);
    // The request stays counted although its completion was dropped.
    EXPECT_EQ(ads->rewardedRequests(), 1);
}

TEST_F(AdManagerTest, InstanceClearsWhenDestroyed) {
    ads->destroy();
    world.advanceFrames(1);
    EXPECT_EQ(AdManager::instance(), nullptr);
}
