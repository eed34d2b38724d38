/*
 * Drives the support, opt-in, rating and save-reminder popups as a player would. Each test opens a
 * popup through its static open, runs a frame, lets it settle, then takes the open instance from
 * the popup manager and calls its handlers directly. Checked are the pages and texts shown, the
 * profile, stored preferences, analytics events and what was sent to the server. The fixture adds
 * recorded analytics and a completion counter to the service-screen base, whose world, user and
 * server status the tests share.
 */
#include "hud/ServiceScreensTestSupport.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "online/OptInPopup.h"
#include "online/RaterPopup.h"
#include "online/SaveReminderPopup.h"
#include "online/SupportCenterPopup.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "ui/ErrorPopup.h"

using velmora::system::ErrorPopup;
using velmora::system::PopupId;
using Page = SupportCenterPopup::SupportPage;

namespace {

class SupportPopupsTest : public ServiceScreensTest {
protected:
    SupportPopupsTest() {
        // The unique_ptr is handed over, so the pointer kept here is only a view and must not be
        // used once the destructor has reset the manager.
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    }
    ~SupportPopupsTest() override { AnalyticsManager::resetInstance(); }

    // Gives null when the popup did not open, so callers assert first. After a close the old
    // pointer is stale; call this again for the new popup.
    SupportCenterPopup* support(Page page = Page::HOME) {
        SupportCenterPopup::open(page, [this] { ++completed; });
        w.frame();
        settle();
        return w.manager->getOpenPopup<SupportCenterPopup>(PopupId::SUPPORT_CENTER);
    }
    ErrorPopup* messageBox() const { return w.manager->getOpenPopup<ErrorPopup>(PopupId::ERROR); }
    RaterPopup* rater() const { return w.manager->getOpenPopup<RaterPopup>(PopupId::RATE_US); }
    void typeInto(engine::InputField* field, const std::string& text) { field->setText(text); }

    RecordingAnalytics* analytics = nullptr;
    int completed = 0;
};

}  // namespace

TEST_F(SupportPopupsTest, TheGreetingShowsNameAndAddressAsTextNeverAsTags) {
    SupportCenterPopup* popup = support();
    ASSERT_NE(popup, nullptr);
    // Without a name on the profile the greeting is the bare word.
    EXPECT_EQ(popup->homeUsernameText->text(), "Welcome!");
    popup->close();
    settle();
    // The completion callback has run once, on the close.
    EXPECT_EQ(completed, 1);
    user()->setName("<size=300>Big");
    user()->setEmail("big@example.com");
    popup = support();
    const std::string greeting = popup->homeUsernameText->text();
    // The tag typed into the name must be gone while the readable part, "Big!", stays. The popup's
    // own colour and size tags around the address are still expected below.
    EXPECT_EQ(greeting.find("<size=300>"), std::string::npos);
    EXPECT_NE(greeting.find("Big!"), std::string::npos);
    EXPECT_NE(greeting.find("\n<color=white><size=-20>(big@example.com)</size></color>"), std::string::npos);
}

TEST_F(SupportPopupsTest, WithoutAnAddressAMessageLeadsThroughNameAndEmailBackHome) {
    SupportCenterPopup* popup = support();
    ASSERT_NE(popup, nullptr);
    popup->onSupportMessageClick();
    EXPECT_EQ(popup->currentPage(), Page::UPDATE_NAME);
    // No name has been typed yet, so the save is refused and the page stays.
    popup->saveName();
    EXPECT_EQ(popup->currentPage(), Page::UPDATE_NAME);
    typeInto(popup->usernameInputField, "Mira");
    popup->saveName();
    EXPECT_EQ(user()->Name(), "Mira");
    EXPECT_EQ(popup->currentPage(), Page::UPDATE_EMAIL);
    typeInto(popup->emailInputField, "not an address");
    popup->saveEmail();
    // The message box needs a frame before the manager lists it as open.
    w.frame();
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(messageBox()->titleText->text(), "Oops!");
    // A refused address must not reach the profile.
    EXPECT_EQ(user()->Email(), "");
    messageBox()->onConfirmClick();
    settle();
    // The toggle acts at once, before any save: it swaps the disclaimer and stores the choice.
    popup->emailAdsToggle->setIsOn(false);
    EXPECT_EQ(popup->emailDisclaimerText->text(), SupportCenterPopup::PLAIN_DISCLAIMER);
    // The fallback of 1 differs from the expected 0, so a key that was not written fails here.
    EXPECT_EQ(w.preferences.getInt(SupportCenterPopup::HAS_APPROVED_ADS_KEY, 1), 0);
    typeInto(popup->emailInputField, "mira@example.com");
    popup->saveEmail();
    EXPECT_EQ(user()->Email(), "mira@example.com");
    EXPECT_FALSE(user()->OptIn());
    EXPECT_EQ(popup->currentPage(), Page::HOME);
    // Name and address each went to the server.
    EXPECT_EQ(accountUpdates().size(), 2u);
    // With an address on the profile the same button now goes straight to the message page.
    popup->onSupportMessageClick();
    EXPECT_EQ(popup->currentPage(), Page::SUPPORT_MESSAGE);
}

TEST_F(SupportPopupsTest, MessagesNeedFiveCharactersAndAFailedSendLeavesTheFormUsableWhicheverButton) {
    user()->setEmail("mira@example.com");
    SupportCenterPopup* popup = support(Page::SUPPORT_MESSAGE);
    ASSERT_NE(popup, nullptr);
    // Four characters, one too few. The button is disabled, and the direct call below shows that
    // the handler checks for itself as well.
    typeInto(popup->supportMessageInputField, "help");
    EXPECT_FALSE(popup->supportMessageSendButton->interactable());
    popup->sendSupportMessage();
    EXPECT_TRUE(supportMessages().empty());
    // Five characters, exactly the minimum, though the accented letter makes it six bytes in
    // UTF-8.
    typeInto(popup->supportMessageInputField, "héllo");
    EXPECT_TRUE(popup->supportMessageSendButton->interactable());

    // Both ways out of the error box must free the form, so the failure is played once for each
    // button.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "confirm");
        // Status 0 makes the send fail, which ends in the error box.
        serverStatus = 0;
        popup->sendSupportMessage();
        EXPECT_TRUE(popup->busy());
        // Busy: a second press and the profile forms do nothing.
        popup->sendSupportMessage();
        w.frame();
        settle();
        ASSERT_NE(messageBox(), nullptr);
        EXPECT_EQ(messageBox()->titleText->text(), "Uh oh!");
        if (cancel)
            messageBox()->onCancelClick();
        else
            messageBox()->onConfirmClick();
        settle();
        // Free again on the same page with the typed text kept, so the player can simply retry.
        EXPECT_FALSE(popup->busy());
        EXPECT_EQ(popup->currentPage(), Page::SUPPORT_MESSAGE);
        EXPECT_EQ(popup->supportMessageInputField->text(), "héllo");
    }
    serverStatus = 200;
    popup->sendSupportMessage();
    w.frame();
    EXPECT_EQ(popup->currentPage(), Page::SUPPORT_MESSAGE_SENT);
    const auto messages = supportMessages();
    // Calling back() on an empty vector is undefined, so this has to stop the test. The last
    // message is the one that succeeded after the two failures.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().request.body.find("\"msg\":\"héllo\""), std::string::npos);
}

TEST_F(SupportPopupsTest, TheOptInPopupSwitchesMascotGreyAndButtonTextWithConsent) {
    int done = 0;
    OptInPopup::open([&done] { ++done; });
    w.frame();
    settle();
    auto* popup = w.manager->getOpenPopup<OptInPopup>(PopupId::OPT_IN);
    ASSERT_NE(popup, nullptr);
    // Consent starts switched on; the checks that follow switch it off and on again to see both
    // looks.
    EXPECT_TRUE(popup->_emailAdsToggle->isOn());
    EXPECT_EQ(popup->_saveButtonText->text(), OptInPopup::APPROVED_SAVE_TEXT);
    EXPECT_NE(std::string(OptInPopup::APPROVED_DISCLAIMER).find("giveaways, and"), std::string::npos);
    popup->_emailAdsToggle->setIsOn(false);
    EXPECT_EQ(popup->_saveButtonText->text(), "Save email, don't send offers");
    EXPECT_FALSE(popup->_mascotYesImage->activeSelf());
    EXPECT_TRUE(popup->_mascotNoImage->activeSelf());
    for (engine::Image* image : popup->_specialImages)
        EXPECT_EQ(image->material(), popup->_grayscaleImageMaterial);
    popup->_emailAdsToggle->setIsOn(true);
    // Consent given back takes the grey material off each image again.
    for (engine::Image* image : popup->_specialImages) EXPECT_EQ(image->material(), "");

    // No address has been typed, so this save must not finish the popup.
    popup->handleSaveButtonClick();
    EXPECT_EQ(done, 0);
    popup->_emailInputField->setText("mira@example.com");
    // The second press lands before the popup has settled; the callback must still run only once.
    popup->handleSaveButtonClick();
    popup->handleSaveButtonClick();
    settle();
    EXPECT_EQ(user()->Email(), "mira@example.com");
    EXPECT_TRUE(user()->OptIn());
    EXPECT_EQ(done, 1);
}

TEST_F(SupportPopupsTest, TheRatingPromptOpensOnTheRightCollectsAndHistory) {
    struct Case {
        int collects;
        bool opens;
    };
    // Offers come at 5, 15 and 30 collects. The neighbours 4, 6, 14 and 16 rule out a range check,
    // and 10 rules out every multiple of five.
    for (const Case c : {Case{5, true}, Case{15, true}, Case{30, true}, Case{6, false}, Case{10, false},
                         Case{14, false}, Case{16, false}, Case{4, false}}) {
        SCOPED_TRACE(c.collects);
        user()->setCollects(c.collects);
        EXPECT_EQ(RaterPopup::shouldOffer(), c.opens);
    }
    user()->setCollects(5);
    // The rating is remembered as an app version: the current one blocks the offer, the one before
    // it lets the offer return.
    const int version = user()->Version();
    user()->setAchievement(RaterPopup::RATED_KEY, version);
    EXPECT_FALSE(RaterPopup::shouldOffer());
    user()->setAchievement(RaterPopup::RATED_KEY, version - 1);
    EXPECT_TRUE(RaterPopup::shouldOffer());
    // The stored rating is still of the older version here, so the refusal comes from the paid
    // reward together with three closes.
    user()->setAchievement(RaterPopup::AWARDED_KEY, 1);
    user()->setAchievement(RaterPopup::CLOSE_KEY, 3);
    EXPECT_FALSE(RaterPopup::shouldOffer());
    // The settings button still opens it, on the rate-us page.
    RaterPopup::open(true);
    w.frame();
    settle();
    ASSERT_NE(rater(), nullptr);
    EXPECT_TRUE(rater()->pages[RaterPopup::RATE_US]->activeSelf());
    EXPECT_FALSE(rater()->pages[RaterPopup::QUESTION]->activeSelf());
}

TEST_F(SupportPopupsTest, AYesPaysOnceAndRatingStoresTheVersion) {
    user()->setCollects(5);
    user()->setCoins(1000);
    RaterPopup::open(false);
    w.frame();
    settle();
    ASSERT_NE(rater(), nullptr);
    EXPECT_TRUE(rater()->pages[RaterPopup::QUESTION]->activeSelf());
    // A double press before the popup settles: the reward, the achievement and the analytics event
    // must each count once.
    rater()->havingFunYesClicked();
    rater()->havingFunYesClicked();
    settle();
    EXPECT_EQ(user()->Coins(), 1000 + RaterPopup::REWARD_COINS);
    EXPECT_EQ(user()->AchievementStatsDict().at(RaterPopup::AWARDED_KEY), 1);
    EXPECT_FALSE(rater()->pages[RaterPopup::QUESTION]->activeSelf());
    EXPECT_TRUE(rater()->pages[RaterPopup::THANKS]->activeSelf());
    EXPECT_EQ(analytics->count("Rater_Awarded"), 1u);
    rater()->RateClicked();
    settle();
    EXPECT_EQ(user()->AchievementStatsDict().at(RaterPopup::RATED_KEY), user()->Version());
    EXPECT_EQ(analytics->count("Rater_Rate_Clicked"), 1u);
    // Rating also closes the popup, so the manager has none left to give.
    EXPECT_EQ(rater(), nullptr);

    // Put off three times after the reward: no more automatic offers.
    user()->setAchievement(RaterPopup::RATED_KEY, 0);
    // Opening with true does not depend on shouldOffer, so the popup can be put off again and
    // again here.
    for (int i = 0; i < 3; ++i) {
        RaterPopup::open(true);
        w.frame();
        settle();
        ASSERT_NE(rater(), nullptr);
        rater()->LaterClicked();
        settle();
    }
    EXPECT_EQ(user()->AchievementStatsDict().at(RaterPopup::CLOSE_KEY), 3);
    EXPECT_EQ(analytics->count("Rater_Ignored"), 3u);
    // Collects are still 5 and the stored rating is 0, so only the three closes after the reward
    // hold the offer back.
    EXPECT_FALSE(RaterPopup::shouldOffer());
}

TEST_F(SupportPopupsTest, TheSaveReminderOpensTheSupportCentreAQuarterSecondAfterClosing) {
    int done = 0;
    SaveReminderPopup::open([&done] { ++done; });
    w.frame();
    settle();
    auto* reminder = w.manager->getOpenPopup<SaveReminderPopup>(PopupId::SAVE_REMINDER);
    ASSERT_NE(reminder, nullptr);
    reminder->supportCenterClicked();
    // At 0.2 seconds the support centre must not be open yet; 0.4 more brings the total to 0.6,
    // past the quarter second.
    w.world.advance(0.2);
    EXPECT_EQ(w.manager->getOpenPopup<SupportCenterPopup>(PopupId::SUPPORT_CENTER), nullptr);
    w.world.advance(0.4);
    w.frame();
    EXPECT_EQ(done, 1);
    auto* centre = w.manager->getOpenPopup<SupportCenterPopup>(PopupId::SUPPORT_CENTER);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->currentPage(), Page::HOME);
}
