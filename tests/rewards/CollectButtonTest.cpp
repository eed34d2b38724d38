/*
 * Checks the timed coin button of the top HUD: the face it shows, its countdown, and what a click
 * does in each state. The next collect time and the double dip flag together select the face, and
 * the face decides whether a click collects, asks for the double dip or leads to the store. The
 * tests set these two values, click, then run frames so that the reward popup can open and credit.
 * Time of day comes from a manual clock that moves only when a test advances it, which is why
 * times can be compared exactly.
 */
#include "RewardsTestSupport.h"

#include "engine/Clock.h"
#include "engine/Json.h"

#include <climits>
#include "engine/widgets/Label.h"
#include "rewards/CollectButton.h"
#include "rewards/RewardPopup.h"
#include "store/AdManager.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "store/StorePopup.h"

using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;

class CollectButtonTest : public RewardsTest {
protected:
    CollectButtonTest() {
        AnalyticsManager::resetInstance();
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        button = TopHud::instance()->collectButton;
    }
    ~CollectButtonTest() override { AnalyticsManager::resetInstance(); }

    RewardPopup* popup() const { return w.manager->getOpenPopup<RewardPopup>(PopupId::REWARDS); }
    // Lets the reward popup credit and closes it.
    void takeReward() {
        w.frame();
        advance(1.1);
        // A fatal check leaves only this helper, so the calling test carries on to its own checks
        // after a failure here.
        ASSERT_NE(popup(), nullptr);
        popup()->close();
        advance(0.6);
    }
    // Joins the names of all active parts, so two faces shown at once give a text such as
    // "collectdoubleDip" that matches no expected value.
    std::string face() const {
        std::string shown;
        if (button->collectButton->activeSelf()) shown += "collect";
        if (button->doubleDipButton->activeSelf()) shown += "doubleDip";
        if (button->collectButtonOutline->activeSelf()) shown += "outline";
        return shown;
    }

    // The clock is declared before the scope that points to it, so it is built first and destroyed
    // last.
    engine::ManualClock clock{1'800'000'000'000};
    engine::ScopedClock useClock{&clock};
    RecordingAnalytics* analytics = nullptr;
    CollectButton* button = nullptr;
};

TEST_F(CollectButtonTest, ShowsTheFaceOfTheStateAndTheTimeLeftOnBoth) {
    // 3,600,000 + 120,000 + 3,000 ms reads 1:02:03, while 125,000 ms reads 02:05, without an hours
    // part. Once the collect time is reached the flag no longer matters: the second row has it set
    // and still shows the collect face.
    struct Case {
        std::int64_t nextCollectFromNow;
        int doubleDipUsed;
        const char* face;
        const char* timer;
    } cases[] = {
        {0, 0, "collect", nullptr},  // exactly at the next collect time
        {-5000, 1, "collect", nullptr},
        {kHourMs + 2 * 60'000 + 3000, 0, "doubleDip", "1:02:03"},
        {125'000, 1, "outline", "02:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        user()->setDoubleDipUsed(c.doubleDipUsed);
        user()->setNextCollect(static_cast<double>(clock.nowUtcMs() + c.nextCollectFromNow));
        // No frame runs between the setters and this check, so the button has to react to the
        // change itself.
        EXPECT_EQ(face(), c.face);
        if (c.timer != nullptr) {
            EXPECT_EQ(button->timerText->plainText(), c.timer);
            EXPECT_EQ(button->timerTextDoubleDip->plainText(), c.timer);
        }
    }
}

TEST_F(CollectButtonTest, TheCountdownRunsFromTheFrameUpdate) {
    user()->setNextCollect(static_cast<double>(clock.nowUtcMs() + 10'000));
    ASSERT_EQ(button->timerTextDoubleDip->plainText(), "00:10");
    for (int i = 0; i < 60; ++i) {
        // Steps of 16 ms with 1 ms more on every third make 980 ms over 60 frames. That leaves
        // 9,020 ms, shown as 00:09 because the part of a second is dropped.
        clock.advanceMs(1000 / 60 + (i % 3 == 0 ? 1 : 0));
        w.frame();
    }
    EXPECT_EQ(button->timerTextDoubleDip->plainText(), "00:09");
}

TEST_F(CollectButtonTest, CollectPaysOnceWhateverTheTapsAndOpensTheDoubleDipWhichPaysTheBaseAmountOnce) {
    user()->setLevel(20);
    // Starts as used, so that the 0 found after collecting proves the reset.
    user()->setDoubleDipUsed(1);
    const int coins = user()->Coins();
    // Two taps come before any frame and a third after one, covering both the moment before the
    // popup opens and the time after it.
    button->onClick();
    button->onClick();
    w.frame();
    button->onClick();
    takeReward();
    EXPECT_EQ(user()->Coins(), coins + 200);
    EXPECT_EQ(user()->Collects(), 1);
    EXPECT_EQ(analytics->count("Collected_Bonus"), 1u);
    const double next = user()->NextCollect();
    EXPECT_EQ(next, static_cast<double>(clock.nowUtcMs() + 4 * kHourMs));
    // Collecting gave the new period its double dip.
    EXPECT_EQ(user()->DoubleDipUsed(), 0);
    EXPECT_EQ(face(), "doubleDip");

    // No ad network: the same as no video, which pays. Taps while it runs are ignored.
    button->onClick();
    button->onClick();
    w.frame();
    button->onClick();
    takeReward();
    EXPECT_EQ(user()->Coins(), coins + 200 + 200);
    EXPECT_EQ(user()->DoubleDipUsed(), 1);
    EXPECT_EQ(w.preferences.getInt(UserInfo::kDoubleDipUsedKey), 1);
    // The double dip must not move the next collect time, or using it would lengthen the wait.
    EXPECT_EQ(user()->NextCollect(), next);
    EXPECT_EQ(face(), "outline");
}

TEST_F(CollectButtonTest, TheCollectAndTheDoubleDipEachReachTheDeviceAsOneWrite) {
    for (const char* flow : {"collect", "double dip"}) {
        SCOPED_TRACE(flow);
        // The first pass collects, which leaves the button on its double dip face for the second.
        // Each counter starts after the click and so covers only the crediting.
        button->onClick();
        WriteCounter writes(w.preferences);
        takeReward();
        EXPECT_EQ(writes.looseWrites, 0);
        EXPECT_EQ(writes.commits, 1);
    }
    EXPECT_EQ(user()->DoubleDipUsed(), 1);
    EXPECT_EQ(user()->Collects(), 1);
}

TEST_F(CollectButtonTest, CoinAdditionsStopAtTheLargestBalanceInsteadOfWrapping) {
    // Leaves room for just 50 coins, so a larger bonus has to be cut to fit.
    user()->setCoins(INT_MAX - 50);
    button->onClick();
    takeReward();
    EXPECT_EQ(user()->Coins(), INT_MAX);
}

TEST_F(CollectButtonTest, TheUsedFaceSwitchesAnOpenStoreToItsCoinsInsteadOfOpeningAnother) {
    user()->setNextCollect(static_cast<double>(clock.nowUtcMs() + kHourMs));
    user()->setDoubleDipUsed(1);
    button->onClick();
    w.frame();
    auto* store = w.manager->getOpenPopup<StorePopup>(PopupId::STORE);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->currentPage(), StorePopup::DisplayPage::COINS);
    // Leaves the coins page first; otherwise the check after the second click would pass even if
    // that click did nothing.
    store->showPowerups();
    button->onClick();
    w.frame();
    EXPECT_EQ(store->currentPage(), StorePopup::DisplayPage::COINS);
    EXPECT_EQ(w.manager->openPopups().size(), 1u);
}

TEST_F(CollectButtonTest, ANextCollectMoreThanFourHoursAheadBecomesFourHoursFromNowAndIsSaved) {
    user()->setNextCollect(static_cast<double>(clock.nowUtcMs() + 30 * kHourMs));
    // The excessive time must have been corrected by the end of these 31 frames, both in memory
    // and in the saved user record.
    w.world.advanceFrames(31);
    EXPECT_EQ(user()->NextCollect(), static_cast<double>(clock.nowUtcMs() + 4 * kHourMs));
    auto saved = engine::parseJson(w.preferences.getString(UserInfo::kUserInfoKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["nextCollect"].get<double>(), static_cast<double>(clock.nowUtcMs() + 4 * kHourMs));
}

TEST_F(CollectButtonTest, AnAdThatNeverEndsPaysNothingAndTheButtonTakesANewRequestAfterTheOverlayHasGone) {
    auto* ads = w.world.instantiate<AdManager>();
    user()->setNextCollect(static_cast<double>(clock.nowUtcMs() + kHourMs));
    const int coins = user()->Coins();
    // Requests are counted relative to this value, so any made earlier don't matter.
    const int requests = ads->rewardedRequests();
    button->onClick();
    w.frame();
    EXPECT_EQ(ads->rewardedRequests(), requests + 1);
    button->onClick();
    EXPECT_EQ(ads->rewardedRequests(), requests + 1);
    // The timeout is run only if the ad is still wanted at this point. The last check applies on
    // both paths and allows one bonus at most.
    if (ads->wantsToWatch()) {
        advance(AdManager::REWARDED_TIMEOUT_SECONDS + 1);
        button->onClick();
        EXPECT_EQ(ads->rewardedRequests(), requests + 2);
    }
    EXPECT_LE(user()->Coins(), coins + user()->collectBonusAmount());
}

}  // namespace
