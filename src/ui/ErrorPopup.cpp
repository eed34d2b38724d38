/*
 * Shows a message box and runs the caller's callback for the button pressed. showMessage() opens
 * the popup through the manager, and bind() stores the callbacks, fills in the texts and starts
 * the show animation. Both buttons go through press(), which then closes the box unless
 * closeOnComplete is off or the callback has bound a new message. Closing hides the box first and
 * lets the base class finish.
 */
#include "ui/ErrorPopup.h"

#include "engine/Log.h"
#include "engine/widgets/Label.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"

namespace velmora::system {

ErrorPopup::ErrorPopup(std::string name) : Popup(std::move(name)) {}

void ErrorPopup::showMessage(const std::string& title, const std::string& message,
                             const std::string& confirmButtonText, const std::string& cancelButtonText,
                             OnButton onConfirm, OnButton onCancel) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("message \"{}\" not shown: there is no popup manager", title);
        return;
    }
    // Captures copies, because the parameters are references that may no longer be valid when the
    // callback runs.
    manager->openPopup<ErrorPopup>(PopupId::ERROR, [=](ErrorPopup* popup) {
        popup->bind(title, message, confirmButtonText, cancelButtonText, onConfirm, onCancel);
    });
}

void ErrorPopup::bind(const std::string& title, const std::string& message,
                      const std::string& confirmButtonText, const std::string& cancelButtonText,
                      OnButton onConfirm, OnButton onCancel) {
    ++_messageCount;
    _onConfirm = std::move(onConfirm);
    _onCancel = std::move(onCancel);
    if (titleText != nullptr) titleText->setText(title);
    if (messageText != nullptr) messageText->setText(message);
    if (confirmText != nullptr) confirmText->setText(confirmButtonText);
    // The callback alone decides this: a cancel text passed without onCancel is not used.
    const bool withCancel = static_cast<bool>(_onCancel);
    if (withCancel && cancelText != nullptr) cancelText->setText(cancelButtonText);
    // Also hides them when this message replaces one that had them.
    showCancel(withCancel);
    show(true);
}

void ErrorPopup::showCancel(bool visible) {
    if (cancelButton != nullptr) cancelButton->setActive(visible);
    if (closeButton != nullptr) closeButton->setActive(visible);
    if (confirmButton != nullptr) {
        const engine::Vec3 at = confirmButton->localPosition();
        // Beside a cancel button, confirm sits at 520 / 2 = 260; alone, it is centred at 0.
        confirmButton->setLocalPosition(visible ? kButtonSpacing / 2 : 0.0f, at.y);
    }
}

void ErrorPopup::onConfirmClick() {
    press(_onConfirm);
}

void ErrorPopup::onCancelClick() {
    press(_onCancel);
}

void ErrorPopup::press(const OnButton& callback) {
    // A second tap while the box fades out would run the choice twice.
    if (!showing()) return;
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    // Noted before the callback runs. If it was 3 and the callback binds another message here, the
    // count becomes 4 and the box stays open.
    const int message = _messageCount;
    if (callback) {
        // Runs a copy, since callback refers to a member that bind() overwrites when the callback
        // shows a new message in this box. Replacing a function while it runs would destroy its
        // captures.
        OnButton run = callback;
        run(this);
    }
    // A callback that put up a new message in this box keeps it open for that message.
    if (closeOnComplete && message == _messageCount) close();
}

void ErrorPopup::close() {
    if (!canClose()) return;
    // The box may be destroyed while it fades out, so the callback has to check that it still
    // exists.
    engine::Ref<ErrorPopup> self = refAs<ErrorPopup>();
    show(false, [self] {
        // Calls the base version by name; the override would start the hide animation again.
        if (ErrorPopup* popup = self.get()) popup->Popup::close();
    });
}

void ErrorPopup::reset() {
    Popup::reset();
    // Returns to the layout with a single button; bind() chooses again for each message.
    showCancel(false);
}

}  // namespace velmora::system
