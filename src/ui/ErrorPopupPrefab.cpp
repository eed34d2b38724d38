/*
 * Builds the message box in code and registers that builder as a prefab. createPrefab lays out the
 * frame, texts and buttons, stores on the popup the pieces that are filled in or switched later,
 * and routes clicks to the popup's own handlers. The result starts as a one-button box, with
 * Cancel and the close button switched off.
 */
#include "ui/ErrorPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

namespace velmora::system {

using namespace prefab;

namespace {

// Message boxes draw above every other screen.
constexpr int kSortingOrder = 500;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 760;
constexpr engine::Vec2 kButtonSize{440, 140};
constexpr float kButtonY = -270;

}  // namespace

std::unique_ptr<ErrorPopup> ErrorPopup::createPrefab() {
    auto popup = std::make_unique<ErrorPopup>();
    auto frame = buildPopupFrame(*popup, {.sortingOrder = kSortingOrder, .width = kPanelWidth, .height = kPanelHeight});
    auto* panel = frame.panel;

    popup->titleText = addText(panel, "TitleText", "", {kPanelWidth - 140, 120}, {0, 290},
                               {.fontSize = 72, .bold = true, .wrap = false});
    popup->messageText = addText(panel, "MessageText", "", {kPanelWidth - 140, 380}, {0, 30});

    // The click handlers keep a plain pointer: returning the unique_ptr moves ownership but leaves
    // the object at the same address, and the buttons belong to this popup's own panel.
    ErrorPopup* raw = popup.get();
    auto* confirm = addTitledButton(panel, "ConfirmButton", kGreenButtonArt, "Ok!", kButtonSize, {0, kButtonY}, 56,
                                    &popup->confirmText);
    confirm->ClickedEvent.add([raw] { raw->onConfirmClick(); });
    popup->confirmButton = confirm;

    auto* cancel = addTitledButton(panel, "CancelButton", kRedButtonArt, "Cancel", kButtonSize,
                                   {-kButtonSpacing / 2, kButtonY}, 56, &popup->cancelText);
    cancel->ClickedEvent.add([raw] { raw->onCancelClick(); });
    cancel->setActive(false);
    popup->cancelButton = cancel;

    // The close button shares onCancelClick, so dismissing the box counts as a cancel.
    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->onCancelClick(); });
    close->setActive(false);
    popup->closeButton = close;

    return popup;
}

void ErrorPopup::registerPrefab() {
    // Registers the builder rather than a popup, so nothing is built until a load runs it.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}

}  // namespace velmora::system
