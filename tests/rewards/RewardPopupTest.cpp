/*
 * Pins down when the reward and gift popups pay, send their coins flying and close, by stepping a
 * simulated world through short stretches of time. Callbacks built by note() append their label to
 * calls and the base fixture's hook records every flight in flights, so one comparison of a list
 * checks count and order together. An opener is followed by a frame before its popup is looked up,
 * and advance() then moves the clock to just before or just after a deadline. A popup that has
 * closed is recognised by its lookup returning null.
 */
#include "RewardsTestSupport.h"

#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/GiftPopup.h"
#include "rewards/RewardPanel.h"
#include "rewards/RewardPopup.h"

using velmora::system::PopupId;

namespace {

class RewardPopupTest : public RewardsTest {
protected:
    // Looked up afresh on each call, so a null result tells that no such popup is open. Fetch it
    // again after an advance() that may have closed it.
    RewardPopup* popup() const { return w.manager->getOpenPopup<RewardPopup>(PopupId::REWARDS); }
    GiftPopup* gift() const { return w.manager->getOpenPopup<GiftPopup>(PopupId::GIFT); }
    // The label is captured by value because the callback runs long after this call. It writes
    // through this, which works even during teardown since calls is declared before the world and
    // so outlives it.
    RewardPopup::Action note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

TEST_F(RewardPopupTest, ShowsOnlyTheLinesWithAmountsCreditsOnceAfterASecondAndClosesOnlyAfterIt) {
    RewardPopup::open(500, 0, note("credit"), note("close"));
    w.frame();
    ASSERT_NE(popup(), nullptr);
    RewardPanel* panel = popup()->rewardPanel;
    EXPECT_TRUE(panel->coinContainer->activeSelf());
    EXPECT_EQ(panel->coinAmountText->plainText(), "+500");
    EXPECT_FALSE(panel->coinTitleText->activeSelf());
    EXPECT_FALSE(panel->powerupContainer->activeSelf());
    EXPECT_FALSE(panel->bonusCoinContainer->activeSelf());

    // The close button is inert during the first second.
    advance(0.5);
    // At 0.5 s this close has to be ignored. The popup must still be there at 0.8 s, with its
    // coins already in flight but not yet credited.
    popup()->close();
    advance(0.3);
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].type, TopHud::PlosionType::COIN);
    EXPECT_EQ(flights[0].amount, 500);

    // Brings the total to 1.1 s, just past the second after which the credit is due.
    advance(0.3);
    EXPECT_EQ(calls, std::vector<std::string>{"credit"});
    popup()->close();
    advance(1.0);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"credit", "close"}));
    EXPECT_EQ(flights.size(), 1u);
}

// The free collect keeps its coins in the popup until COLLECT: they fly then, land a second later
// (the credit), and the popup goes by itself.
TEST_F(RewardPopupTest, TheCollectVariantShowsTwoTitledCoinLinesWhichFlyOnlyWhenCollected) {
    RewardPopup::openCollect(150, 40, note("credit"), note("close"));
    w.frame();
    ASSERT_NE(popup(), nullptr);
    RewardPanel* panel = popup()->rewardPanel;
    EXPECT_TRUE(panel->coinTitleText->activeSelf());
    EXPECT_TRUE(panel->bonusCoinContainer->activeSelf());
    EXPECT_TRUE(panel->bonusCoinTitleText->activeSelf());
    EXPECT_EQ(panel->bonusCoinAmountText->plainText(), "+40");
    EXPECT_FALSE(panel->powerupContainer->activeSelf());
    // A plain reward would have credited after one second, so three quiet seconds show that the
    // clock alone does not start a collect.
    advance(3.0);
    EXPECT_TRUE(flights.empty());
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(panel->buttonCanvasGroup->interactable());

    // Pressed twice like a double tap. The second press must add neither a flight nor a credit,
    // which the two flights here and the final lists confirm.
    panel->close();
    panel->close();
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].type, TopHud::PlosionType::COIN);
    EXPECT_EQ(flights[0].amount, 150);
    EXPECT_EQ(flights[1].type, TopHud::PlosionType::BONUS_COIN);
    EXPECT_EQ(flights[1].amount, 40);
    EXPECT_FALSE(panel->buttonCanvasGroup->interactable());
    // The checks at 0.9 s and 1.1 s after the press bracket the one-second landing.
    advance(0.9);
    EXPECT_TRUE(calls.empty()) << "credited before the coins landed";
    advance(0.2);
    // Asserted rather than expected, because reading calls[0] from an empty vector is undefined.
    // Only the first entry is compared, which leaves open whether the close has already followed.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "credit");
    advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"credit", "close"}));
    EXPECT_EQ(flights.size(), 2u);
}

// Leaving without collecting (the back key) still pays, at once and once, with nothing flying.
TEST_F(RewardPopupTest, ACollectClosedWithoutItsButtonPaysOnce) {
    RewardPopup::openCollect(150, 0, note("credit"), note("close"));
    w.frame();
    advance(1.1);
    ASSERT_NE(popup(), nullptr);
    // Closes the popup itself, not the panel whose close() stands for the COLLECT button, so the
    // payment comes without a flight.
    popup()->close();
    advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"credit", "close"}));
    EXPECT_TRUE(flights.empty());
}

// The same popup shows a plain reward after a collect: its coins fly by themselves and its button
// closes it.
TEST_F(RewardPopupTest, APlainRewardAfterACollectFliesByItselfAndClosesFromItsButton) {
    // The null close callback has to be accepted, and it leaves only "collect" in the list.
    RewardPopup::openCollect(150, 0, note("collect"), nullptr);
    w.frame();
    advance(1.1);
    popup()->rewardPanel->close();
    advance(2.0);
    ASSERT_EQ(popup(), nullptr);
    RewardPopup::open(500, 0, note("credit"), note("close"));
    w.frame();
    ASSERT_NE(popup(), nullptr);
    advance(1.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"collect", "credit"}));
    RewardPanel* panel = popup()->rewardPanel;
    // A collect switches its button off when pressed, so this fails if showing the next reward
    // does not switch it on again.
    EXPECT_TRUE(panel->buttonCanvasGroup->interactable());
    panel->close();
    advance(1.0);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"collect", "credit", "close"}));
    EXPECT_EQ(flights.size(), 2u);
}

TEST_F(RewardPopupTest, RewardsAskedForWhileOneLoadsOrShowsWaitTheirTurnAndEachCreditsOnceInOrder) {
    // The first is still loading when the second and the gift are asked for.
    RewardPopup::open(100, 0, note("credit 1"), note("close 1"));
    RewardPopup::open(0, 3, note("credit 2"), note("close 2"));
    GiftPopup::open(GiftPopup::GiftType::DAILYGOALS_METER_2, 50, 0, note("credit 3"), note("close 3"));
    w.frame();
    // The reward being loaded is not counted as waiting: three were asked for, and the second and
    // the gift make two.
    EXPECT_EQ(RewardPopupQueue::waiting(), 2u);
    advance(1.1);
    EXPECT_EQ(calls, std::vector<std::string>{"credit 1"});
    popup()->close();
    advance(0.6);
    // The same popup shows the second reward.
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->rewardPanel->powerupAmountText->plainText(), "+3");
    advance(1.1);
    popup()->close();
    advance(0.6);
    ASSERT_NE(gift(), nullptr);
    // Waits out the gift's own input block with 0.1 s to spare, as an earlier tap would be ignored
    // and the gift would stay shut.
    advance(GiftPopup::kInputBlockedSeconds + 0.1);
    gift()->onClick();
    advance(2.0);
    gift()->close();
    advance(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"credit 1", "close 1", "credit 2", "close 2", "credit 3",
                                               "close 3"}));
    EXPECT_EQ(RewardPopupQueue::current(), nullptr);
}

TEST_F(RewardPopupTest, AQuitCreditsTheRewardOnScreenAndTheWaitingOnesBeforeTheSaveAndNeverAgain) {
    RewardPopup::open(100, 0, note("credit 1"), note("close 1"));
    RewardPopup::open(200, 0, note("credit 2"), nullptr);
    w.frame();
    // Well short of the one-second credit, so both rewards are still unpaid when creditPending()
    // runs.
    advance(0.2);
    RewardPopupQueue::creditPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"credit 1", "credit 2"}));
    // Played on, the popups still show and close, paying nothing more.
    advance(1.0);
    popup()->close();
    advance(0.6);
    advance(1.1);
    popup()->close();
    advance(0.6);
    // Both popups were shown past their credit time, yet each credit appears once. The second
    // reward was given no close callback, so only "close 1" is added.
    EXPECT_EQ(calls, (std::vector<std::string>{"credit 1", "credit 2", "close 1"}));
}

TEST_F(RewardPopupTest, APopupTakenDownWithoutClosingStillPaysAndLetsTheNextOneShow) {
    RewardPopup::open(100, 0, note("credit 1"), note("close 1"));
    RewardPopup::open(200, 0, note("credit 2"), nullptr);
    w.frame();
    // Goes around close(), so the credit and the close callback have to come from the popup being
    // taken down.
    popup()->destroy();
    w.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"credit 1", "close 1"}));
    w.frame();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->rewardPanel->coinAmountText->plainText(), "+200");
}

TEST_F(RewardPopupTest, TheGiftIgnoresTapsForOneAndAHalfSecondsThenBurstsAndOffersDoneASecondAndAHalfLater) {
    GiftPopup::open(GiftPopup::GiftType::DAILYGOALS_METER_1, 250, 2, note("credit"), note("close"));
    w.frame();
    ASSERT_NE(gift(), nullptr);
    GiftPopup* g = gift();
    EXPECT_EQ(g->_titleText->plainText(), "REWARD!");
    ASSERT_NE(g->giftObject(), nullptr);
    EXPECT_EQ(g->giftObject()->sprite(), g->_giftTemplates[0]);

    advance(1.0);
    g->onClick();
    EXPECT_TRUE(g->_rewardsPanelCanvasGroup->alpha() < 0.01f);
    // The tap at 1.0 s fell inside the block and left the rewards hidden; 1.6 s is just past it.
    advance(0.6);
    EXPECT_FALSE(g->giftInputBlocked());
    EXPECT_TRUE(g->_giftAnimator->isPlaying(GiftPopup::ANIM_GIFT_IDLE));
    // Waiting, it bounces or shakes every few seconds.
    std::vector<std::string> seen;
    for (int i = 0; i < 6 * 60; ++i) {
        w.frame();
        const std::string& state = g->_giftAnimator->currentState();
        // Records a state only when it differs from the last one, so idle, bounce, idle gives
        // three entries however many frames each lasts. Three or more mean the gift left its first
        // state and moved on again.
        if (seen.empty() || seen.back() != state) seen.push_back(state);
    }
    EXPECT_GE(seen.size(), 3u);

    g->onClick();
    EXPECT_TRUE(g->giftInputBlocked());
    EXPECT_TRUE(g->_coinContainer->activeSelf());
    EXPECT_TRUE(g->_powerupContainer->activeSelf());
    // Checks at 1.4 s and 1.6 s after the tap bracket the second and a half before the credit and
    // the Done button.
    advance(1.4);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(g->_doneButtonCanvasGroup->activeSelf());
    advance(0.2);
    EXPECT_EQ(calls, std::vector<std::string>{"credit"});
    EXPECT_TRUE(g->_doneButtonCanvasGroup->activeSelf());
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[1].type, TopHud::PlosionType::POWERUP);
}

TEST_F(RewardPopupTest, AGiftClosedBeforeItsDoneButtonCreditsOnceThenCloses) {
    struct Case {
        GiftPopup::GiftType type;
        const char* title;
    } cases[] = {{GiftPopup::GiftType::DAILYGOALS_METER_2, "REWARD!"},
                 {GiftPopup::GiftType::ACHIEVEMENT_COMPLETE, "Location Complete!"}};
    for (const Case& c : cases) {
        // Both cases run in one fixture, so the labels of the first must go before the second is
        // compared.
        calls.clear();
        GiftPopup::open(c.type, 80, 0, note("credit"), note("close"));
        w.frame();
        ASSERT_NE(gift(), nullptr);
        EXPECT_EQ(gift()->_titleText->plainText(), c.title);
        // The gift type's numeric value is the index of its picture, so the enum and the templates
        // have to keep the same order.
        EXPECT_EQ(gift()->giftObject()->sprite(), gift()->_giftTemplates[static_cast<std::size_t>(c.type)]);
        advance(0.3);
        gift()->close();
        // The popup is still open right after the first close(), so a second one reaches it and
        // must not pay or close again.
        gift()->close();
        advance(1.0);
        EXPECT_EQ(gift(), nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{"credit", "close"}));
    }
}

}  // namespace
