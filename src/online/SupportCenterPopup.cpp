/*
 * Runs the support centre as a set of panels between which showPage() switches, with forms for
 * name, e-mail and a support message, and a list of answers. Name and e-mail go into the local
 * profile first and then out as an account update. A support message is answered later through
 * callbacks; _busy marks it as under way and holds back the three forms until it succeeds or the
 * player dismisses the error.
 */
#include "online/SupportCenterPopup.h"

#include "engine/platform/Preferences.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "ui/ErrorPopup.h"
#include "util/RichTextEscape.h"
#include "util/Utils.h"
#include "wire/SupportMessageContext.h"

#include <fmt/format.h>

using velmora::data::UserInfo;
using velmora::system::ErrorPopup;
using velmora::system::PopupId;

namespace {

void sendAccountUpdate() {
    VelmoraWebServices::instance()->sendAccountUpdateMessage(nullptr, nullptr, false);
}

}  // namespace

// Shared with OptInPopup, so both e-mail forms turn down an address with the same message.
void showInvalidEmailMessage() {
    ErrorPopup::showMessage("Oops!", "Please enter a valid e-mail address.", "Got It!", "");
}

SupportCenterPopup::SupportCenterPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void SupportCenterPopup::open(SupportPage skipToPage, Action onComplete) {
    openAs<SupportCenterPopup>(PopupId::SUPPORT_CENTER, [skipToPage, onComplete](SupportCenterPopup* popup) {
        popup->setOnComplete(onComplete);
        // Called here as well as in showPage(), which returns at once when HOME is already the
        // current page and would then leave the greeting unset.
        popup->init();
        popup->show(true);
        popup->showPage(skipToPage);
    });
}

void SupportCenterPopup::init() {
    const UserInfo* user = UserInfo::instance();
    // Name and address are escaped because the label reads markup, like the colour and size tags
    // below; a name containing a tag must not change the formatting.
    std::string greeting = user->Name().empty() ? std::string("Welcome!")
                                                : fmt::format("Welcome, {}!", escapeRichText(user->Name()));
    if (!user->Email().empty())
        greeting +=
            fmt::format("\n<color=white><size=-20>({})</size></color>", escapeRichText(user->Email()));
    if (homeUsernameText != nullptr) homeUsernameText->setText(greeting);
}

void SupportCenterPopup::showPage(SupportPage page) {
    // Asking for the current page does nothing, which also keeps half-typed text: entering the
    // name or e-mail page refills its field from the profile.
    if (page == _currentPage) return;
    // The enum value is the index, so panels must follow the order of SupportPage. A null panel is
    // skipped, but _currentPage still moves on.
    if (engine::Object* current = panels[static_cast<int>(_currentPage)]) current->setActive(false);
    if (engine::Object* next = panels[static_cast<int>(page)]) next->setActive(true);
    _currentPage = page;
    switch (page) {
        case SupportPage::HOME: init(); break;
        case SupportPage::UPDATE_NAME:
            if (usernameInputField != nullptr) usernameInputField->setText(UserInfo::instance()->Name());
            break;
        case SupportPage::UPDATE_EMAIL: {
            if (emailInputField != nullptr) emailInputField->setText(UserInfo::instance()->Email());
            // A missing preference reads as 1, approved. The toggle is then set without notifying,
            // and the handler is called once by hand to bring the disclaimer in line.
            const bool approved = engine::Preferences::instance()->getInt(HAS_APPROVED_ADS_KEY, 1) == 1;
            if (emailAdsToggle != nullptr) emailAdsToggle->setIsOnWithoutNotify(approved);
            onEmailAdsToggle(approved);
            break;
        }
        default: break;
    }
}

void SupportCenterPopup::onBackClicked() {
    showPage(SupportPage::HOME);
}
void SupportCenterPopup::onUpdateProfileClick() {
    showPage(SupportPage::UPDATE_NAME);
}
void SupportCenterPopup::onFaqClick() {
    showPage(SupportPage::FAQ);
}

void SupportCenterPopup::onSupportMessageClick() {
    // Without an address the studio could not answer: the player gives name and e-mail first.
    showPage(UserInfo::instance()->Email().empty() ? SupportPage::UPDATE_NAME : SupportPage::SUPPORT_MESSAGE);
    // Sets the send button for whatever text the field already holds, before any edit takes place.
    onMessageChanged();
}

void SupportCenterPopup::saveName() {
    if (usernameInputField == nullptr || usernameInputField->text().empty() || _busy) return;
    UserInfo* user = UserInfo::instance();
    user->setName(usernameInputField->text());
    user->save(false);
    // The name page leads on to the e-mail page, so a player sent here for lack of an address is
    // asked for both in turn.
    showPage(SupportPage::UPDATE_EMAIL);
    sendAccountUpdate();
}

void SupportCenterPopup::saveEmail() {
    if (emailInputField == nullptr || emailInputField->text().empty() || _busy) return;
    const std::string address = emailInputField->text();
    // The limit is in bytes, as size() counts them. A rejected address leaves the page open and
    // the profile unchanged.
    if (address.size() > MAX_EMAIL || !Utils::IsValidEmail(address)) {
        showInvalidEmailMessage();
        return;
    }
    UserInfo* user = UserInfo::instance();
    user->setEmail(address);
    // Consent enters the profile only here; the toggle alone writes just the preference. Without a
    // toggle widget it is saved as false.
    user->setOptIn(emailAdsToggle != nullptr && emailAdsToggle->isOn());
    user->save(false);
    showPage(SupportPage::HOME);
    sendAccountUpdate();
}

void SupportCenterPopup::onEmailAdsToggle(bool approved) {
    if (emailDisclaimerText != nullptr)
        emailDisclaimerText->setText(approved ? APPROVED_DISCLAIMER : PLAIN_DISCLAIMER);
    engine::Preferences::instance()->setInt(HAS_APPROVED_ADS_KEY, approved ? 1 : 0);
}

// Answers exist for 1 to 4. Other indexes, 0 included, take the default branch, so the result is
// never a null pointer.
const char* SupportCenterPopup::faqAnswer(int index) {
    switch (index) {
        case 1:
            return "Please try restarting your phone or tablet by quickly turning it off then back on again. "
                   "Usually "
                   "this will clear any temporary problems. If the game is locking up often, sometimes it's "
                   "another "
                   "app or game on your device causing trouble. Try removing any games or apps you no longer "
                   "use "
                   "from your device to help keep it running fast and clean!";
        case 2:
            return "Your order may have been delayed, sometimes exiting and opening the game again can force "
                   "delayed "
                   "orders to load. If you still don't have what you purchased please just contact us with a "
                   "message "
                   "or an email and let us know the order number and we'll be happy to make sure your order "
                   "gets "
                   "transferred and credited right away!";
        case 3:
            return "While you are able to make optional purchases for additional coins or powerups, you do "
                   "not need "
                   "to! You can get free coins every day by using the free collect and additional bonuses "
                   "for each "
                   "achievement you earn, level up, or bonus games you win. We provide optional purchases so "
                   "that we "
                   "can keep the game free to download and play. If you have any questions please feel free "
                   "to "
                   "contact us!";
        case 4:
            return "On some devices your progress may not transfer automatically. It's best to always make "
                   "sure your "
                   "email address is up-to-date in this support center so that we can look up existing "
                   "accounts and "
                   "manually transfer progress if necessary. If you have already moved to a new phone or "
                   "tablet we "
                   "may be able to still look up your information with a receipt number from a purchase or a "
                   "previous support message, please contact us via message or email and we'll see if we can "
                   "locate "
                   "your old account and get you back up and playing!";
        default: return "";
    }
}

void SupportCenterPopup::onDropdownValueChanged(int index) {
    if (faqMessageText != nullptr) faqMessageText->setText(faqAnswer(index));
}

void SupportCenterPopup::onMessageChanged() {
    // Measured with utf8Length() as in sendSupportMessage(), so the button and the final check
    // agree. A missing field counts as 0.
    const std::size_t length = supportMessageInputField != nullptr
                                   ? engine::InputField::utf8Length(supportMessageInputField->text())
                                   : 0;
    if (supportMessageSendButton != nullptr) supportMessageSendButton->setInteractable(length >= MIN_MESSAGE);
}

void SupportCenterPopup::sendSupportMessage() {
    if (_busy || supportMessageInputField == nullptr) return;
    const std::string text = supportMessageInputField->text();
    if (engine::InputField::utf8Length(text) < MIN_MESSAGE) return;
    // Set before sending, so a second tap returns at the top while the first message is under way.
    _busy = true;
    const UserInfo* user = UserInfo::instance();
    wire::SupportMessageContext message;
    message.id = user->Device();
    message.name = user->Name();
    message.email = user->Email();
    message.msg = text;
    // The callbacks run when the popup may already be gone, so they keep this Ref and test get()
    // instead of capturing the popup itself.
    engine::Ref<SupportCenterPopup> self = refAs<SupportCenterPopup>();
    VelmoraWebServices::instance()->sendSupportMessage(
        message,
        [self] {
            if (SupportCenterPopup* popup = self.get()) {
                popup->_busy = false;
                // Back and the menu buttons ignore _busy, so the player may be on another page by
                // now; this moves to the confirmation from there too.
                popup->showPage(SupportPage::SUPPORT_MESSAGE_SENT);
            }
        },
        [self](const std::string& code, const std::string& error) {
            Utils::log("support message not sent: {} {}", code, error);
            // _busy stays set at this point; messageFailed() clears it once the error popup is
            // answered.
            if (SupportCenterPopup* popup = self.get()) popup->messageFailed();
        });
}

void SupportCenterPopup::messageFailed() {
    engine::Ref<SupportCenterPopup> self = refAs<SupportCenterPopup>();
    // Both buttons read "Okay"; whichever the player presses, the form must work again.
    auto back = [self](ErrorPopup*) {
        if (SupportCenterPopup* popup = self.get()) {
            popup->_busy = false;
            // Does nothing if the form is still showing, and otherwise leads back to it.
            // showPage() does not refill this page, so the typed message stays for another try.
            popup->showPage(SupportPage::SUPPORT_MESSAGE);
        }
    };
    ErrorPopup::showMessage("Uh oh!",
                            "Sorry, please make sure you are connected to the internet and try again!",
                            "Okay", "Okay", back, back);
}

void SupportCenterPopup::closed() {
    if (!isForceClosing() && _onComplete) {
        // Taken out of the member and cleared before the call, so the callback cannot run a second
        // time.
        Action once = std::move(_onComplete);
        _onComplete = nullptr;
        once();
    }
    // Covers the forced close, where the callback is dropped without running.
    _onComplete = nullptr;
}
