/*
 * Exercises the message box from the static showMessage call through to the close event. A request
 * goes to the popup manager, which loads the box on first use and keeps it for later messages.
 * Buttons run the caller's handlers and then, unless told otherwise, fade the box out, so closing
 * is seen only after time is advanced. Each fixture test has its own popup world and counts the
 * close events of the error popup alone.
 */
#include "ui/PopupTestSupport.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "ui/ErrorPopup.h"

#include <gtest/gtest.h>

using velmora::system::ErrorPopup;
using velmora::system::PopupId;

namespace {

class ErrorPopupTest : public ::testing::Test {
protected:
    ErrorPopupTest() {
        w.manager->PopupClosedEvent.add([this](int id) {
            if (id == static_cast<int>(PopupId::ERROR)) ++closed;
        });
    }

    // Gives null until the prefab has loaded and again once the box has closed, so tests that look
    // at a closed box keep the pointer from before.
    ErrorPopup* box() const { return w.manager->getOpenPopup<ErrorPopup>(PopupId::ERROR); }
    engine::Button* button(const char* name) const {
        return box()->findChild<engine::Button>(std::string("Canvas/Root/MainPanel/") + name);
    }

    // The shipped settings, with the game's own message box prefab.
    PopupWorld w;
    int closed = 0;
};

// An empty cancel label and no cancel handler give a box with one centred button, and no close
// button either.
TEST_F(ErrorPopupTest, SingleButtonBoxShowsTheTextsAndClosesOnConfirm) {
    int confirmed = 0;
    ErrorPopup::showMessage("Uh oh!", "No connection", "Got it!", "", [&](ErrorPopup* p) {
        ++confirmed;
        EXPECT_NE(p, nullptr);
    });
    EXPECT_EQ(box(), nullptr);  // first use loads the prefab
    w.frame();
    ErrorPopup* popup = box();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->titleText->text(), "Uh oh!");
    EXPECT_EQ(popup->messageText->text(), "No connection");
    EXPECT_EQ(popup->confirmText->text(), "Got it!");
    EXPECT_FALSE(popup->cancelButton->activeSelf());
    EXPECT_FALSE(popup->closeButton->activeSelf());
    EXPECT_FLOAT_EQ(popup->confirmButton->localPosition().x, 0);
    EXPECT_TRUE(popup->showing());

    button("ConfirmButton")->click();
    // The first click has already started the close, so this one must not run the handler again.
    button("ConfirmButton")->click();  // a second tap while it fades out
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(closed, 0);
    // A quarter of a second is enough for the fade to end; the close event comes then, not at the
    // click.
    w.world.advance(0.25);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(box(), nullptr);
    // Closing only hides the box: the same instance stays loaded.
    EXPECT_EQ(w.manager->getLoadedPopup<ErrorPopup>(PopupId::ERROR), popup);
}

TEST_F(ErrorPopupTest, CancelChoiceShowsCancelAndCloseAndResetHidesThem) {
    int confirmed = 0, cancelled = 0;
    ErrorPopup::showMessage(
        "Update?", "A new version is out", "Update", "Later", [&](ErrorPopup*) { ++confirmed; },
        [&](ErrorPopup*) { ++cancelled; });
    w.frame();
    ErrorPopup* popup = box();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->cancelButton->activeSelf());
    EXPECT_TRUE(popup->closeButton->activeSelf());
    EXPECT_EQ(popup->cancelText->text(), "Later");
    EXPECT_GT(popup->confirmButton->localPosition().x, 0);

    // The close button counts as a cancel: it runs the cancel handler and leaves the confirm
    // handler alone.
    button("CloseButton")->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
    w.world.advance(0.25);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup->cancelButton->activeSelf());
    EXPECT_FALSE(popup->closeButton->activeSelf());

    // The kept box comes back with one button for a message without a choice.
    ErrorPopup::showMessage("Done", "Saved");
    // No frame is needed this time, because the instance is already loaded.
    EXPECT_EQ(box(), popup);
    EXPECT_EQ(popup->confirmText->text(), "Ok!");
    EXPECT_FALSE(popup->cancelButton->activeSelf());
}

// The confirm handler asks for another message while the first is still being answered. The close
// that would follow the click must not take the new message away with it.
TEST_F(ErrorPopupTest, ANewMessageFromAButtonKeepsTheBoxOpenForIt) {
    ErrorPopup::showMessage(
        "Send?", "Send the report?", "Send", "Cancel",
        [](ErrorPopup*) { ErrorPopup::showMessage("Sent", "Thanks!"); }, [](ErrorPopup*) {});
    w.frame();
    box()->onConfirmClick();
    // Twice the time a fade takes, so a close still pending would have shown by now.
    w.world.advance(0.5);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->titleText->text(), "Sent");
    EXPECT_FALSE(box()->cancelButton->activeSelf());
    EXPECT_EQ(closed, 0);
}

TEST_F(ErrorPopupTest, ConfirmWithoutClosingWhenAskedTo) {
    int confirmed = 0;
    ErrorPopup::showMessage("Hold", "Stays up", "Again", "", [&](ErrorPopup*) { ++confirmed; });
    w.frame();
    // With this off a click does not start a close, so both clicks reach the handler and the box
    // stays up.
    box()->closeOnComplete = false;
    box()->onConfirmClick();
    box()->onConfirmClick();
    w.world.advance(0.5);
    EXPECT_EQ(confirmed, 2);
    EXPECT_NE(box(), nullptr);
}

// The store popup stands in for whatever is open when an error arrives; it must stay open and
// active beneath the box.
TEST_F(ErrorPopupTest, OpensOverOtherPopupsWithoutClosingThem) {
    w.registerPrefab("Prefabs/Popups/StorePopup", [] { return TestPopup::build(); });
    TestPopup* store = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::STORE, [&](TestPopup* p) { store = p; });
    w.frame();
    ASSERT_NE(store, nullptr);
    ErrorPopup::showMessage("Uh oh!", "Shop unreachable");
    w.frame();
    EXPECT_NE(box(), nullptr);
    EXPECT_TRUE(w.manager->isPopupOpenAndActive(PopupId::STORE));
}

// No popup world is made here, so there is no manager to ask. The call must log the title of the
// lost message and return.
TEST(ErrorPopupWithoutManager, IsLoggedNotShown) {
    LogCapture log;
    ErrorPopup::showMessage("Lost", "nobody to show this");
    EXPECT_TRUE(log.hasError("message \"Lost\" not shown"));
}

}  // namespace
