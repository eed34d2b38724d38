/*
 * Runs AdManager over the sandbox ad network to check that a caller waiting for a rewarded video
 * gets its completion once, whether the ad is missing, fails, expires or is shown. start()
 * installs a network with a fixed outcome and then creates the manager in the test world. When an
 * ad is shown, the presenter stores it in showing, and the test plays the viewer by calling its
 * closed callback with true for watched or false for left early. Advancing the world lets requests
 * and time-outs run.
 */
#include "app/Loading.h"
#include "engine/World.h"
#include "engine/platform/SandboxAdNetwork.h"
#include "store/AdManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Outcome = engine::SandboxAdNetwork::Outcome;

constexpr const char* kApp = "app4b1c9e0d2f7a83c5e6";
constexpr const char* kRewarded = "vz7e2a91c4d0b3f58a16";
constexpr const char* kInterstitial = "vz0c5d8e3f1a6b2974e9";

// The ad manager over the sandbox network, each outcome of the network, a player who closes early or
// watches to the end.
class SandboxAdsTest : public ::testing::Test {
protected:
    void SetUp() override { Loading::resetInstance(); }
    void TearDown() override {
        engine::AdNetwork::setInstance(nullptr);
        Loading::resetInstance();
    }
    // The network is installed before the manager is created and begins using it. The two frames
    // let the manager start up before a test requests an ad.
    AdManager* start(Outcome outcome, const std::string& appId = kApp) {
        network = std::make_unique<engine::SandboxAdNetwork>(outcome);
        network->setPresenter([this](engine::SandboxAdNetwork::Showing s) { showing = std::move(s); });
        engine::AdNetwork::setInstance(network.get());
        auto* ads = world.instantiate<AdManager>(appId, kRewarded, kInterstitial);
        // Counts the manager's general event, apart from the completion callback that each request
        // carries.
        ads->OnAdCompleteRewardedEvent.add([this] { ++flowsEnded; });
        world.advanceFrames(2);
        return ads;
    }

    engine::World world;
    std::unique_ptr<engine::SandboxAdNetwork> network;
    std::optional<engine::SandboxAdNetwork::Showing> showing;
    int flowsEnded = 0;
};

TEST_F(SandboxAdsTest, RewardedCompletesOnceWhateverTheNetworkAnswers) {
    const struct {
        Outcome outcome;
        std::string appId;
        // Seconds to let pass, chosen per outcome. The silent case waits 40 s to get beyond the 30
        // s after which the overlay is taken down.
        double wait;
        int completions;
    } cases[] = {
        {Outcome::NO_FILL, kApp, 0.1, 1}, {Outcome::FAIL, kApp, 2.5, 1}, {Outcome::EXPIRE, kApp, 1.0, 1},
        {Outcome::FILL, "", 0.1, 1},  // an unconfigured network fails every request
        {Outcome::SILENT, kApp, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::SandboxAdNetwork::toString(c.outcome));
        AdManager* ads = start(c.outcome, c.appId);
        int completions = 0;
        ads->requestRewarded([&] { ++completions; });
        EXPECT_TRUE(Loading::showing());
        world.advance(c.wait);
        EXPECT_EQ(completions, c.completions);
        // Silent: the overlay still goes after 30 s, the completion stays pending.
        EXPECT_FALSE(Loading::showing());
        // Removes this round's manager, with a frame for the removal to take effect, before the
        // next round starts its own.
        ads->destroy();
        world.advanceFrames(1);
    }
}

TEST_F(SandboxAdsTest, AFilledVideoRewardsAtTheEndOrOnAnEarlyClose) {
    AdManager* ads = start(Outcome::FILL);
    int completions = 0;
    ads->requestRewarded([&] { ++completions; });
    world.advance(1);
    ASSERT_TRUE(showing.has_value()) << "a delivered ad is shown at once";
    EXPECT_TRUE(showing->rewarded);
    EXPECT_EQ(showing->videoSeconds, 15.0);
    showing->closed(true);
    // A repeated close report must not grant a second reward: completions stays at 1.
    showing->closed(true);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(flowsEnded, 2) << "reward granted, then closed";

    // Emptied before each request, so a value found afterwards can only come from the new ad.
    showing.reset();
    ads->requestRewarded([&] { ++completions; });
    world.advance(1);
    ASSERT_TRUE(showing.has_value());
    showing->closed(false);
    EXPECT_EQ(completions, 2) << "closed early still ends the flow";

    showing.reset();
    // true asks for the ad to be shown when it arrives; false, further down, only fetches it, and
    // it is then held in Ad().
    ads->requestInterstitial(true);
    world.advance(1);
    ASSERT_TRUE(showing.has_value());
    EXPECT_FALSE(showing->rewarded);
    EXPECT_EQ(showing->videoSeconds, 5.0);
    showing.reset();
    ads->requestInterstitial(false);
    world.advance(1);
    EXPECT_FALSE(showing.has_value()) << "a fetch shows nothing";
    EXPECT_NE(ads->Ad(), nullptr);
}

TEST(AdIdentifiers, FormsOfTheAppAndZoneIds) {
    EXPECT_TRUE(AdManager::isValidAppId(kApp));
    EXPECT_TRUE(AdManager::isValidZoneId(kRewarded));
    // A well-formed zone id is still refused as an app id, so swapping the two in a configuration
    // is noticed.
    EXPECT_FALSE(AdManager::isValidAppId(kRewarded));
    // Differs from the valid zone id by one upper-case letter, and the next one by its second
    // character; both are enough for a refusal.
    EXPECT_FALSE(AdManager::isValidZoneId("vz7e2a91c4d0b3f58A16"));
    EXPECT_FALSE(AdManager::isValidZoneId("v17e2a91c4d0b3f58a16"));
    EXPECT_FALSE(AdManager::isValidAppId(""));
}

}  // namespace
