/*
 * Builds the broadcast popup: a header, the message, two hidden gift rows side by side and two
 * buttons that close it. The popup's layout fields are set here, and parseBroadcast later writes
 * the text and amounts through them and shows the rows that apply. registerPrefab files the
 * builder under kPrefabPath, which open asks for when the prefab is not there yet.
 */
#include "online/BroadcastPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 300;
constexpr float kPanelWidth = 1400;
constexpr float kPanelHeight = 900;

// One gift line: an icon and the amount next to it; hidden until a gift of that kind is credited.
engine::Object* addGiftRow(engine::Object* parent, const std::string& name, const std::string& icon, float x,
                           engine::Label** amount) {
    auto* row = parent->addChild<engine::Object>(name);
    // The two rows are placed at x -300 and 300, so a width of 560 leaves 40 units between them.
    row->setSize(560, 150);
    row->setLocalPosition(x, -150);
    row->setActive(false);
    auto* image = row->addChild<engine::Image>("Icon", icon);
    image->setSize(130, 130);
    image->setLocalPosition(-190, 0);
    image->setPreserveAspect(true);
    // The zero is a filler: the row stays hidden until parseBroadcast has written the real amount.
    auto* label = row->addChild<engine::Label>("Amount", "0");
    label->setSize(380, 150);
    label->setLocalPosition(90, 0);
    label->setFontSize(96);
    label->setBold(true);
    label->setWrap(false);
    label->setColor(kHeaderGold);
    *amount = label;
    // The caller gets the row to show or hide it, and the label through the out parameter to write
    // the amount.
    return row;
}

}  // namespace

std::unique_ptr<BroadcastPopup> BroadcastPopup::createPrefab() {
    auto popup = std::make_unique<BroadcastPopup>();
    auto* panel = buildPopupFrame(*popup, {.sortingOrder = kSortingOrder,
                                           .width = kPanelWidth,
                                           .height = kPanelHeight,
                                           .blockerAlpha = 0.6f})
                      .panel;

    addText(panel, "Header", "MESSAGE", {kPanelWidth - 200, 130}, {0, 340},
            {.fontSize = 88, .bold = true, .wrap = false, .color = kHeaderGold});

    // The studio's text can run to a few lines; the gift rows sit below it.
    auto* message = panel->addChild<engine::Label>("ResponseText", "");
    // 1400 - 200 gives 1200, the same width as the header, which leaves 200 units of the panel for
    // the sides.
    message->setSize(kPanelWidth - 200, 320);
    message->setLocalPosition(0, 90);
    message->setFontSize(54);
    message->setWrap(true);
    popup->responseText = message;

    popup->coinAttachment = addGiftRow(panel, "CoinAttachment", "art/ui/coin.svg", -300, &popup->coinText);
    popup->powerupAttachment =
        addGiftRow(panel, "PowerupAttachment", "art/ui/powerup.svg", 300, &popup->powerupText);

    // The handlers need a pointer that outlasts this function's unique_ptr; the popup keeps its
    // address when ownership passes to the caller.
    BroadcastPopup* raw = popup.get();
    auto* collect = addTitledButton(panel, "OkButton", kGreenButtonArt, "OK", {440, 140}, {0, -350}, 60);
    // The gift was credited when the popup was filled, so OK only closes, and leaving by the close
    // button loses nothing.
    collect->ClickedEvent.add([raw] { raw->onCloseClick(); });

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->onCloseClick(); });

    return popup;
}

void BroadcastPopup::registerPrefab() {
    // What is stored is the builder, not a popup, so each run of it makes a new one.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
