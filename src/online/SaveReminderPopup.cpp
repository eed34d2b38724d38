/*
 * Builds and opens a one-page reminder that leads to the support centre. open() makes the caller's
 * callback the popup's close action, so it does not depend on which button the player chose. The
 * texts are read from ServiceContent each time createPrefab() runs.
 */
#include "online/SaveReminderPopup.h"

#include "app/ServiceContent.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "online/SupportCenterPopup.h"
#include "ui/PrefabBuilders.h"
#include "util/Utils.h"

using namespace velmora::system::prefab;
using velmora::system::PopupId;

SaveReminderPopup::SaveReminderPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void SaveReminderPopup::open(Action onComplete) {
    const bool opened =
        openAs<SaveReminderPopup>(PopupId::SAVE_REMINDER, [onComplete](SaveReminderPopup* popup) {
            popup->onClose = onComplete;
            popup->show(true);
        });
    // If no popup opened, there is no close to wait for, so the callback runs here; otherwise the
    // caller's next step would never come.
    if (!opened && onComplete) onComplete();
}

void SaveReminderPopup::supportCenterClicked() {
    close();
    // The lambda captures nothing from the reminder, which may be gone when the 0.25 seconds are
    // over.
    Utils::leanSetTimeout(SUPPORT_DELAY_SECONDS,
                          [] { SupportCenterPopup::open(SupportCenterPopup::SupportPage::HOME, nullptr); });
}

std::unique_ptr<SaveReminderPopup> SaveReminderPopup::createPrefab() {
    constexpr float kWidth = 1400, kHeight = 860;
    auto popup = std::make_unique<SaveReminderPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kWidth, .height = kHeight});
    SaveReminderPopup* raw = popup.get();
    const ServiceContent::Message& texts = ServiceContent::current().saveReminder;
    addTitle(frame.panel, texts.title, kWidth, 330, 80, {1.0f, 0.84f, 0.25f, 1});
    auto* art = frame.panel->addChild<engine::Image>("Picture", "art/support/save_reminder.svg");
    art->setSize(320, 320);
    art->setLocalPosition(-440, 0);
    art->setPreserveAspect(true);
    addText(frame.panel, "MessageText", texts.text, {820, 360}, {180, 40}, {.fontSize = 50});
    addTitledButton(frame.panel, "SupportCenterButton", kGreenButtonArt, texts.button, {560, 140},
                    {180, -290})
        ->ClickedEvent.add([raw] { raw->supportCenterClicked(); });
    // Takes the same close() as the support button, without scheduling the support centre.
    addCloseButton(frame.panel, {kWidth, kHeight})->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void SaveReminderPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
