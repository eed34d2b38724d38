#include "store/OutOfPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr int kSortingOrder = 200;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 760;

struct PageText {
    const char* name;
    const char* title;
    const char* message;
    const char* button;
    const char* icon;
};

engine::Object* addPage(engine::Object* panel, OutOfPopup* popup, const PageText& text) {
    auto* page = panel->addChild<engine::Object>(text.name);
    page->stretchToParent();

    auto* title = page->addChild<engine::Label>("TitleText", text.title);
    title->setSize(kPanelWidth - 140, 120);
    title->setLocalPosition(0, 290);
    title->setFontSize(76);
    title->setBold(true);
    title->setWrap(false);

    auto* icon = page->addChild<engine::Image>("Icon", text.icon);
    icon->setSize(220, 220);
    icon->setLocalPosition(0, 110);
    icon->setPreserveAspect(true);

    auto* message = page->addChild<engine::Label>("MessageText", text.message);
    message->setSize(kPanelWidth - 160, 160);
    message->setLocalPosition(0, -60);
    message->setFontSize(46);

    auto* button = page->addChild<engine::Button>("GetCurrencyButton");
    button->setSize(520, 150);
    button->setLocalPosition(0, -270);
    button->addChild<engine::Image>("Background", "art/ui/button_green.svg")->stretchToParent();
    auto* caption = button->addChild<engine::Label>("Text", text.button);
    caption->stretchToParent();
    caption->setFontSize(58);
    caption->setBold(true);
    caption->setWrap(false);
    button->ClickedEvent.add([popup] { popup->getCurrency(); });
    return page;
}

}  // namespace

std::unique_ptr<OutOfPopup> OutOfPopup::createPrefab() {
    auto popup = std::make_unique<OutOfPopup>();
    popup->stretchToParent();
    OutOfPopup* raw = popup.get();

    auto* canvas = popup->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    popup->addCanvas(canvas);

    auto* root = canvas->addChild<engine::CanvasGroup>("Root");
    root->stretchToParent();
    popup->setCanvasGroup(root);

    auto* blocker = root->addChild<engine::Image>("Blocker");
    blocker->stretchToParent();
    blocker->setColor({0, 0, 0, 0.7f});

    auto* panel = root->addChild<engine::Image>("MainPanel", "art/ui/popup_panel.svg");
    panel->setSize(kPanelWidth, kPanelHeight);
    panel->setLocalEulerAngles({90, 90, 0});
    popup->setMainPanel(panel);

    popup->coinsPage = addPage(panel, raw,
                               {"CoinsPage", "OUT OF COINS!", "Grab more coins and keep the balls rolling!",
                                "GET COINS", "art/ui/coin.svg"});
    popup->powerupsPage = addPage(
        panel, raw,
        {"PowerupsPage", "OUT OF POWERUPS!", "Powerups give you ten power plays with far more red balls!",
         "GET POWERUPS", "art/ui/powerup.svg"});
    popup->powerupsPage->setActive(false);

    auto* close = panel->addChild<engine::Button>("CloseButton");
    close->setSize(110, 110);
    close->setLocalPosition(kPanelWidth / 2 - 40, kPanelHeight / 2 - 40);
    close->addChild<engine::Image>("Background", "art/ui/button_close.svg")->stretchToParent();
    close->ClickedEvent.add([raw] { raw->onCloseClick(); });

    return popup;
}

void OutOfPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
