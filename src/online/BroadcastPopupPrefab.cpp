#include "online/BroadcastPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr int kSortingOrder = 300;
constexpr float kPanelWidth = 1400;
constexpr float kPanelHeight = 900;
const engine::Color kGold{1.0f, 0.84f, 0.25f, 1};

// One gift line: an icon and the amount next to it; hidden until a gift of that kind is credited.
engine::Object* addGiftRow(engine::Object* parent, const std::string& name, const std::string& icon, float x,
                           engine::Label** amount) {
    auto* row = parent->addChild<engine::Object>(name);
    row->setSize(560, 150);
    row->setLocalPosition(x, -150);
    row->setActive(false);
    auto* image = row->addChild<engine::Image>("Icon", icon);
    image->setSize(130, 130);
    image->setLocalPosition(-190, 0);
    image->setPreserveAspect(true);
    auto* label = row->addChild<engine::Label>("Amount", "0");
    label->setSize(380, 150);
    label->setLocalPosition(90, 0);
    label->setFontSize(96);
    label->setBold(true);
    label->setWrap(false);
    label->setColor(kGold);
    *amount = label;
    return row;
}

}  // namespace

std::unique_ptr<BroadcastPopup> BroadcastPopup::createPrefab() {
    auto popup = std::make_unique<BroadcastPopup>();
    popup->stretchToParent();

    auto* canvas = popup->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    popup->addCanvas(canvas);

    auto* root = canvas->addChild<engine::CanvasGroup>("Root");
    root->stretchToParent();
    popup->setCanvasGroup(root);

    auto* blocker = root->addChild<engine::Image>("Blocker");
    blocker->stretchToParent();
    blocker->setColor({0, 0, 0, 0.6f});

    auto* panel = root->addChild<engine::Image>("MainPanel", "art/ui/popup_panel.svg");
    panel->setSize(kPanelWidth, kPanelHeight);
    panel->setLocalEulerAngles({90, 90, 0});
    popup->setMainPanel(panel);

    auto* header = panel->addChild<engine::Label>("Header", "MESSAGE");
    header->setSize(kPanelWidth - 200, 130);
    header->setLocalPosition(0, 340);
    header->setFontSize(88);
    header->setBold(true);
    header->setWrap(false);
    header->setColor(kGold);

    // The studio's text can run to a few lines; the gift rows sit below it.
    auto* message = panel->addChild<engine::Label>("ResponseText", "");
    message->setSize(kPanelWidth - 200, 320);
    message->setLocalPosition(0, 90);
    message->setFontSize(54);
    message->setWrap(true);
    popup->responseText = message;

    popup->coinAttachment = addGiftRow(panel, "CoinAttachment", "art/ui/coin.svg", -300, &popup->coinText);
    popup->powerupAttachment =
        addGiftRow(panel, "PowerupAttachment", "art/ui/powerup.svg", 300, &popup->powerupText);

    BroadcastPopup* raw = popup.get();
    auto* collect = panel->addChild<engine::Button>("OkButton");
    collect->setSize(440, 140);
    collect->setLocalPosition(0, -350);
    collect->addChild<engine::Image>("Background", "art/ui/button_green.svg")->stretchToParent();
    auto* caption = collect->addChild<engine::Label>("Text", "OK");
    caption->stretchToParent();
    caption->setFontSize(60);
    caption->setBold(true);
    caption->setWrap(false);
    collect->ClickedEvent.add([raw] { raw->onCloseClick(); });

    auto* close = panel->addChild<engine::Button>("CloseButton");
    close->setSize(110, 110);
    close->setLocalPosition(kPanelWidth / 2 - 40, kPanelHeight / 2 - 40);
    close->addChild<engine::Image>("Background", "art/ui/button_close.svg")->stretchToParent();
    close->ClickedEvent.add([raw] { raw->onCloseClick(); });

    return popup;
}

void BroadcastPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
