#include "app/UpdatePromptPopup.h"

#include "app/UpdateSnooze.h"
#include "engine/platform/Preferences.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"

namespace velmora::system {

UpdatePromptPopup::UpdatePromptPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void UpdatePromptPopup::open(UpdateType updateType, Action onClose) {
    const bool opened =
        openAs<UpdatePromptPopup>(PopupId::UPDATE_PROMPT, [updateType, onClose](UpdatePromptPopup* popup) {
            popup->init(updateType, onClose);
            popup->show(true);
        });
    if (!opened && onClose) onClose();
}

void UpdatePromptPopup::init(UpdateType updateType, Action onClose) {
    _updateType = updateType;
    _onClose = std::move(onClose);
    if (_promptContainer != nullptr) _promptContainer->setActive(updateType == UpdateType::PROMPT);
    if (_rewardedContainer != nullptr) _rewardedContainer->setActive(updateType == UpdateType::REWARDED);
    if (_forceContainer != nullptr) _forceContainer->setActive(updateType == UpdateType::FORCE);
}

void UpdatePromptPopup::onUpdateClick() {
    // The reward is paid by the server once the new version saves; the profile it judges by must be
    // there first.
    if (_updateType == UpdateType::REWARDED) velmora::data::UserInfo::instance()->save(true);
    VelmoraWebServices::instance()->openRateURL();
}

void UpdatePromptPopup::close() {
    if (!canClose() || closing()) return;
    engine::Preferences* prefs = engine::Preferences::instance();
    prefs->setString(SNOOZE_DATE_KEY, UpdateSnooze::format(UpdateSnooze::nowLocal()));
    // Written through at once: a kill right after the close must not bring the prompt back.
    prefs->save();
    AnimatedPopup::close();
}

void UpdatePromptPopup::closed() {
    Action once = std::move(_onClose);
    _onClose = nullptr;
    if (once) once();
}

}  // namespace velmora::system
