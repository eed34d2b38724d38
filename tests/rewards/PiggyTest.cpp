/*
 * Checks the piggy button in the HUD and the popup it opens, both driven by the user's ticket
 * count. Tests change the tickets and run frames, then read the animation, the counting label and
 * the state of the buy button. A recording analytics object, renewed for each test, shows what
 * opening the popup logged.
 */
#include "RewardsTestSupport.h"
#include "hud/HudTestSupport.h"

#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/PiggyButton.h"
#include "rewards/PiggyPopup.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"

using velmora::system::PopupId;

namespace {

class PiggyTest : public RewardsTest {
protected:
    PiggyTest() {
        AnalyticsManager::resetInstance();
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    }
    ~PiggyTest() override { AnalyticsManager::resetInstance(); }
    RecordingAnalytics* analytics = nullptr;
};

TEST_F(PiggyTest, TheButtonJigglesOnGainsOnly) {
    PiggyButton* button = TopHud::instance()->piggyButton;
    ASSERT_NE(button, nullptr);
    user()->setTickets(40);
    EXPECT_TRUE(button->animator->isPlaying(PiggyButton::COIN_GAIN_ANIM));
    // Lets the first jiggle finish, so that an animation seen after the drop to 0 could only have
    // been started by that drop.
    advance(1.0);
    EXPECT_FALSE(button->animator->isPlaying());
    user()->setTickets(0);
    EXPECT_FALSE(button->animator->isPlaying());
}

TEST_F(PiggyTest, OpeningLogsTheBalanceAndCountsTheLabelUpToIt) {
    user()->setTickets(2500);
    user()->setLevel(4);
    TopHud::instance()->piggyButton->onClick();
    w.frame();
    auto* popup = w.manager->getOpenPopup<PiggyPopup>(PopupId::PIGGY);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(analytics->count("Piggy_Clicked"), 1u);
    EXPECT_EQ(analytics->last("Piggy_Clicked")->parameters,
              (AnalyticsParameters{{"coins", "2500"}, {"level", "4"}}));
    w.frame();
    // Caught in the middle of the count: a label that jumped straight to 2,500, or hadn't started,
    // would fail. The 0.3 s that follow are enough to finish it.
    const long long midway = amountOf(popup->amountText->plainText());
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 2500);
    advance(0.3);
    EXPECT_EQ(popup->amountText->plainText(), "2,500");
    // From what it shows, not from 0.
    user()->setTickets(2600);
    w.frame();
    // One frame into the new count the label must not have fallen below 2,500, which a restart
    // from 0 would cause.
    EXPECT_GE(amountOf(popup->amountText->plainText()), 2500);
    advance(0.3);
    EXPECT_EQ(popup->amountText->plainText(), "2,600");
}

}  // namespace

// BREAK IT! is greyed exactly while it cannot be pressed: empty, then filled, then emptied again.
TEST_F(PiggyTest, AnEmptyPiggysButtonLooksAsDisabledAsItIs) {
    user()->setTickets(0);
    TopHud::instance()->piggyButton->onClick();
    w.frame();
    auto* popup = w.manager->getOpenPopup<PiggyPopup>(PopupId::PIGGY);
    ASSERT_NE(popup, nullptr);
    const auto* face = popup->buyButton->findChild<engine::Image>("Background");
    ASSERT_NE(face, nullptr);
    // The tickets change while the popup stays open, so the button has to follow them in both
    // directions and not just take its state on opening.
    for (int tickets : {0, 40, 0}) {
        SCOPED_TRACE(tickets);
        user()->setTickets(tickets);
        w.frame();
        const bool empty = tickets == 0;
        EXPECT_EQ(popup->buyButton->isInteractable(), !empty);
        EXPECT_EQ(face->material(), empty ? "Greyscale" : "");
        // The caption is white while the button can be pressed.
        if (empty) {
            // Only the red channel is read, which is enough to tell the dimmed caption from white.
            EXPECT_LT(popup->priceText->color().r, 0.9f);
        } else {
            EXPECT_FLOAT_EQ(popup->priceText->color().r, 1.0f);
        }
    }
}
