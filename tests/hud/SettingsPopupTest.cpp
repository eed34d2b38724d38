/*
 * Opens the settings and how-to-play popups over the scripted server and taps their controls. A
 * tap has to change the stored setting and its label in the same call, so most checks follow a
 * click without advancing time. Settings are read back from the game root and from the saved
 * preferences, and the push switch also from the request body. The how-to-play test needs time to
 * pass, because its pages cross-fade.
 */
#include "hud/ServiceScreensTestSupport.h"

#include "app/ServiceContent.h"
#include "app/SettingsContextExtensions.h"
#include "engine/platform/AppInfo.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/ExplainingShark.h"
#include "hud/HowToPlayPopup.h"
#include "hud/SettingsAnimationButton.h"
#include "hud/SettingsNotificationButton.h"
#include "hud/SettingsPopup.h"
#include "hud/SettingsSoundButton.h"
#include "hud/SettingsSpeedButton.h"

using velmora::system::AnimationStyles;
using velmora::system::GameSpeeds;
using velmora::system::PopupId;

namespace {

class SettingsPopupTest : public ServiceScreensTest {
protected:
    // The popup needs a frame to appear and the settling time to finish opening. The result is
    // null if it did not open, which is why callers assert on it first.
    SettingsPopup* open() {
        SettingsPopup::open();
        w.frame();
        settle();
        return w.manager->getOpenPopup<SettingsPopup>(PopupId::SETTINGS);
    }
    template <class T>
    T* button(SettingsPopup* popup) {
        // Finds a button by its type among the popup's children. It gives null when there is none,
        // and the tests use the result unchecked.
        return popup->findInChildren<T>();
    }
};

}  // namespace

TEST_F(SettingsPopupTest, ShowsTheVersionAndEverySettingAsItIs) {
    // The values are changed before the popup opens, so the labels must be read from the settings
    // and cannot pass by showing their defaults.
    game->settingsContext().setGameSpeed(GameSpeeds::FAST);
    game->settingsContext().setAnimationStyle(AnimationStyles::SPRING);
    game->settingsContext().setSfx(false);
    SettingsPopup* popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->versionText->text(), "v" + engine::AppInfo::instance()->version());
    EXPECT_EQ(button<SettingsSpeedButton>(popup)->statusText->text(), "Fast");
    EXPECT_EQ(button<SettingsAnimationButton>(popup)->statusText->text(),
              velmora::system::SettingsContextExtensions::asString(AnimationStyles::SPRING));
    auto* sound = button<SettingsSoundButton>(popup);
    EXPECT_EQ(sound->soundImage->sprite(), sound->offSprite);
    EXPECT_TRUE(sound->offText->activeSelf());
}

TEST_F(SettingsPopupTest, EachTapChangesItsSettingAndTheLabelFollowsAtOnce) {
    SettingsPopup* popup = open();
    ASSERT_NE(popup, nullptr);
    auto* sound = button<SettingsSoundButton>(popup);
    // Sound starts switched on, so the first tap turns it off and the second restores it.
    sound->click();
    EXPECT_FALSE(game->settingsContext().sfx());
    EXPECT_EQ(sound->soundImage->sprite(), sound->offSprite);
    EXPECT_TRUE(sound->offText->activeSelf());
    sound->click();
    EXPECT_TRUE(game->settingsContext().sfx());
    EXPECT_FALSE(sound->offText->activeSelf());
    // Saved for the next run.
    EXPECT_NE(w.preferences.getString(velmora::system::MainGame::SETTINGS_KEY).find("\"_sfx\":true"),
              std::string::npos);

    auto* speed = button<SettingsSpeedButton>(popup);
    // Speed has two values and starts at Normal: one tap gives Fast, the next returns to Normal.
    speed->click();
    EXPECT_EQ(speed->statusText->text(), "Fast");
    speed->click();
    EXPECT_EQ(game->settingsContext().gameSpeed(), GameSpeeds::NORMAL);
    EXPECT_EQ(speed->statusText->text(), "Normal");

    auto* animation = button<SettingsAnimationButton>(popup);
    struct Case {
        AnimationStyles from, to;
    };
    // Samples the cycle at its first step, at a step from a plain style to its staggered form, and
    // at the wrap from the last style back to the default.
    for (const Case c : {Case{AnimationStyles::DEFAULT, AnimationStyles::SMOOTH},
                         Case{AnimationStyles::ELASTIC, AnimationStyles::ELASTIC_STAGGERED},
                         Case{AnimationStyles::RAINBOW_SCATTER_STAGGERED, AnimationStyles::DEFAULT}}) {
        // The style is set behind the button's back, so the tap must advance from the current
        // setting and not from a value the button remembered.
        game->settingsContext().setAnimationStyle(c.from);
        animation->click();
        EXPECT_EQ(game->settingsContext().animationStyle(), c.to);
        EXPECT_EQ(animation->statusText->text(), velmora::system::SettingsContextExtensions::asString(c.to));
    }
}

TEST_F(SettingsPopupTest, ThePushSwitchFlipsAtOnceIsSavedAndTellsTheServer) {
    SettingsPopup* popup = open();
    ASSERT_NE(popup, nullptr);
    auto* notif = button<SettingsNotificationButton>(popup);
    EXPECT_EQ(notif->notifImage->sprite(), notif->onSprite);
    notif->click();
    // The stored flag is the reverse of the switch: opt_out true means that notifications are off.
    EXPECT_TRUE(game->pushNotificationsContext().opt_out);
    EXPECT_EQ(notif->notifImage->sprite(), notif->offSprite);
    EXPECT_TRUE(notif->offText->activeSelf());
    EXPECT_NE(w.preferences.getString(velmora::system::MainGame::PUSH_NOTIFICATION_SETTINGS_KEY)
                  .find("\"opt_out\":true"),
              std::string::npos);
    // No time passes after the tap, so the update must leave within the click, and exactly once.
    const auto updates = accountUpdates();
    ASSERT_EQ(updates.size(), 1u);
    const std::string& body = updates.back().request.body;
    EXPECT_NE(body.find("\"opt_out\":true"), std::string::npos);
    // The switch sends the push settings only: name and e-mail stay as the server has them.
    EXPECT_NE(body.find("\"name\":\"\""), std::string::npos);
    EXPECT_NE(body.find("\"email\":\"\""), std::string::npos);
}

TEST_F(SettingsPopupTest, HowToPlayTurnsItsPagesWithTheSharkAndTheLastPageHasNoNext) {
    ServiceContent shipped = ServiceContent::defaults();
    std::vector<std::string> errors;
    // Loads the real content files, so the page checks run on the shipped pages. The error text is
    // read only when loading fails.
    ASSERT_TRUE(ServiceContent::load(ContentDirectory::path(), shipped, errors)) << errors.front();
    ServiceContent::setCurrent(shipped);
    // The current content is shared by the whole process. A destructor puts the defaults back even
    // when a failed ASSERT leaves the test early.
    struct Restore {
        ~Restore() { ServiceContent::setCurrent(ServiceContent::defaults()); }
    } restore;
    HowToPlayPopup::open();
    w.frame();
    settle();
    auto* popup = w.manager->getOpenPopup<HowToPlayPopup>(PopupId::HOW_TO_PLAY);
    ASSERT_NE(popup, nullptr);
    const int pages = static_cast<int>(popup->pages.size());
    // The page-turning checks need a second page to turn to.
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(popup->pages[0]->activeSelf());
    EXPECT_FALSE(popup->pages[1]->activeSelf());
    popup->nextPage();
    EXPECT_TRUE(popup->shark->animator->isPlaying(ExplainingShark::FLIP_STATE));
    // Both fades run together.
    w.world.advance(0.1);
    EXPECT_TRUE(popup->pages[0]->activeSelf());
    EXPECT_GT(popup->pages[1]->alpha(), 0.0f);
    // At 0.4 s after the turn both fades are over, and the old page is switched off, not just
    // transparent.
    w.world.advance(0.3);
    EXPECT_FALSE(popup->pages[0]->activeSelf());
    EXPECT_FLOAT_EQ(popup->pages[1]->alpha(), 1.0f);
    while (popup->currentPage + 1 < pages) popup->nextPage();
    settle();
    // One call too many on the last page must leave the page number where it is, not run past the
    // end.
    popup->nextPage();
    EXPECT_EQ(popup->currentPage, pages - 1);
    EXPECT_EQ(popup->pages.back()->findChild<engine::Object>("NextButton"), nullptr);
    EXPECT_NE(popup->pages.back()->findChild<engine::Object>("CloseButton"), nullptr);
    // Stops one short, so every page except the last must have the button.
    for (int i = 0; i + 1 < pages; ++i)
        EXPECT_NE(popup->pages[i]->findChild<engine::Object>("NextButton"), nullptr);

    // Closed and opened again it starts on the first page.
    popup->close();
    settle();
    HowToPlayPopup::open();
    w.frame();
    // The pointer from the first opening is used again, so this relies on the manager keeping the
    // closed popup and reopening the same object.
    EXPECT_EQ(popup->currentPage, 0);
    EXPECT_TRUE(popup->pages[0]->activeSelf());
    EXPECT_FALSE(popup->pages.back()->activeSelf());
}
