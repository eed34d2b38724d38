/*
 * Opens the popup that hosts the bonus wheel, starts the wheel, and reports back on closing.
 */
#include "rewards/BonusWheelPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "rewards/BonusSpinWheel.h"
#include "ui/PopupManager.h"

using velmora::system::PopupId;
using velmora::system::PopupManager;

BonusWheelPopup::BonusWheelPopup(std::string name) : Popup(std::move(name)) {}

void BonusWheelPopup::open(Action onComplete) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("bonus wheel not shown: there is no popup manager");
        return;
    }
    // The built-in prefab is registered on first need, and only if the popup's context points to
    // its path.
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::BONUS_WHEEL);
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    manager->openPopup<BonusWheelPopup>(PopupId::BONUS_WHEEL,
                                        [onComplete = std::move(onComplete)](BonusWheelPopup* popup) {
                                            // Set before show and init, so a close during either
                                            // still finds the callback.
                                            popup->_onComplete = onComplete;
                                            popup->show(true);
                                            popup->init();
                                        });
}

void BonusWheelPopup::init() {
    if (_wheel != nullptr) _wheel->init();
}

void BonusWheelPopup::close() {
    // Taken out and cleared before the call, so a close from inside the callback can't run it
    // twice.
    Action onComplete = std::move(_onComplete);
    _onComplete = nullptr;
    if (onComplete) onComplete();
    Popup::close();
}
