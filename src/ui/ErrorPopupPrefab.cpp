#include "ui/ErrorPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace velmora::system {

namespace {

// Message boxes draw above every other screen.
constexpr int kSortingOrder = 500;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 760;
constexpr float kButtonWidth = 440;
constexpr float kButtonHeight = 140;
constexpr float kButtonY = -270;

engine::Button* addButton(engine::Object* parent, const std::string& name, const std::string& art,
                          engine::Label** caption, const std::string& text) {
    auto* button = parent->addChild<engine::Button>(name);
    button->setSize(kButtonWidth, kButtonHeight);
    auto* face = button->addChild<engine::Image>("Background", art);
    face->stretchToParent();
    if (caption != nullptr) {
        auto* label = button->addChild<engine::Label>("Text", text);
        label->stretchToParent();
        label->setFontSize(56);
        label->setBold(true);
        label->setWrap(false);
        *caption = label;
    }
    return button;
}

}  // namespace

std::unique_ptr<ErrorPopup> ErrorPopup::createPrefab() {
    auto popup = std::make_unique<ErrorPopup>();
    popup->stretchToParent();

    auto* canvas = popup->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    popup->addCanvas(canvas);

    auto* root = canvas->addChild<engine::CanvasGroup>("Root");
    root->stretchToParent();
    popup->setCanvasGroup(root);

    // Swallows every tap outside the panel while the box is up.
    auto* blocker = root->addChild<engine::Image>("Blocker");
    blocker->stretchToParent();
    blocker->setColor({0, 0, 0, 0.7f});

    auto* panel = root->addChild<engine::Image>("MainPanel", "art/ui/popup_panel.svg");
    panel->setSize(kPanelWidth, kPanelHeight);
    // Starts swung away so the first show swings it in.
    panel->setLocalEulerAngles({90, 90, 0});
    popup->setMainPanel(panel);

    auto* title = panel->addChild<engine::Label>("TitleText");
    title->setSize(kPanelWidth - 140, 120);
    title->setLocalPosition(0, 290);
    title->setFontSize(72);
    title->setBold(true);
    title->setWrap(false);
    popup->titleText = title;

    auto* message = panel->addChild<engine::Label>("MessageText");
    message->setSize(kPanelWidth - 140, 380);
    message->setLocalPosition(0, 30);
    message->setFontSize(46);
    popup->messageText = message;

    ErrorPopup* raw = popup.get();
    auto* confirm = addButton(panel, "ConfirmButton", "art/ui/button_green.svg", &popup->confirmText, "Ok!");
    confirm->setLocalPosition(0, kButtonY);
    confirm->ClickedEvent.add([raw] { raw->onConfirmClick(); });
    popup->confirmButton = confirm;

    auto* cancel = addButton(panel, "CancelButton", "art/ui/button_red.svg", &popup->cancelText, "Cancel");
    cancel->setLocalPosition(-kButtonSpacing / 2, kButtonY);
    cancel->ClickedEvent.add([raw] { raw->onCancelClick(); });
    cancel->setActive(false);
    popup->cancelButton = cancel;

    auto* close = addButton(panel, "CloseButton", "art/ui/button_close.svg", nullptr, {});
    close->setSize(110, 110);
    close->setLocalPosition(kPanelWidth / 2 - 40, kPanelHeight / 2 - 40);
    close->ClickedEvent.add([raw] { raw->onCancelClick(); });
    close->setActive(false);
    popup->closeButton = close;

    return popup;
}

void ErrorPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}

}  // namespace velmora::system
