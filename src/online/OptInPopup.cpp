/*
 * Fills the e-mail form from the player's profile and the stored consent preference, keeps its
 * look in step with the consent toggle, and saves address and consent. A toggle change reaches the
 * preference at once, while the profile's opt-in changes only through the save button. A valid
 * save and the close button both end in close(), and closed() hands control back to the caller.
 */
#include "online/OptInPopup.h"

#include "engine/platform/Preferences.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "online/SupportCenterPopup.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

using velmora::data::UserInfo;
using velmora::system::PopupId;

OptInPopup::OptInPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void OptInPopup::open(Action onComplete) {
    openAs<OptInPopup>(PopupId::OPT_IN, [onComplete](OptInPopup* popup) {
        popup->init(onComplete);
        popup->show(true);
    });
}

void OptInPopup::init(Action onComplete) {
    _onComplete = std::move(onComplete);
    if (_emailInputField != nullptr) _emailInputField->setText(UserInfo::instance()->Email());
    const bool approved =
        engine::Preferences::instance()->getInt(SupportCenterPopup::HAS_APPROVED_ADS_KEY, 1) == 1;
    // Set without notifying, so the handler runs once, through the direct call below, which also
    // brings texts and pictures in line.
    if (_emailAdsToggle != nullptr) _emailAdsToggle->setIsOnWithoutNotify(approved);
    handleEmailAdsToggle(approved);
}

void OptInPopup::handleEmailAdsToggle(bool approved) {
    if (_emailDisclaimerText != nullptr)
        _emailDisclaimerText->setText(approved ? APPROVED_DISCLAIMER : PLAIN_DISCLAIMER);
    if (_saveButtonText != nullptr) _saveButtonText->setText(approved ? APPROVED_SAVE_TEXT : PLAIN_SAVE_TEXT);
    engine::Preferences::instance()->setInt(SupportCenterPopup::HAS_APPROVED_ADS_KEY, approved ? 1 : 0);
    if (_mascotYesImage != nullptr) _mascotYesImage->setActive(approved);
    if (_mascotNoImage != nullptr) _mascotNoImage->setActive(!approved);
    // Unlike the widget pointers above, these entries are not null-checked, so the list must hold
    // real images only.
    for (engine::Image* image : _specialImages)
        image->setMaterial(approved ? std::string() : _grayscaleImageMaterial);
}

void OptInPopup::handleSaveButtonClick() {
    // An empty field is ignored without a message; closing() stops a second tap from saving again
    // while the popup closes.
    if (_emailInputField == nullptr || _emailInputField->text().empty() || closing()) return;
    const std::string address = _emailInputField->text();
    if (address.size() > SupportCenterPopup::MAX_EMAIL || !Utils::IsValidEmail(address)) {
        showInvalidEmailMessage();
        return;
    }
    UserInfo* user = UserInfo::instance();
    user->setEmail(address);
    user->setOptIn(_emailAdsToggle != nullptr && _emailAdsToggle->isOn());
    user->save(false);
    VelmoraWebServices::instance()->sendAccountUpdateMessage(nullptr, nullptr, false);
    close();
}

void OptInPopup::handleCloseButtonClick() {
    close();
}

void OptInPopup::closed() {
    // Moved out and cleared before the call, so the callback runs at most once; a forced close
    // drops it unrun.
    Action once = std::move(_onComplete);
    _onComplete = nullptr;
    if (!isForceClosing() && once) once();
}
