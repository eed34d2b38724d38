/*
 * Builds the piggy bank popup as a tree of widgets and registers that builder under the popup's
 * prefab path. The popup's public label and button pointers are filled in along the way, so its
 * other methods can reach the widgets without searching for them. The two buttons lead straight to
 * makePurchase() and close().
 */
#include "rewards/PiggyPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 200;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 860;

}  // namespace

std::unique_ptr<PiggyPopup> PiggyPopup::createPrefab() {
    auto popup = std::make_unique<PiggyPopup>();
    // The handlers below capture this plain pointer because `popup` itself is moved out on return;
    // the object keeps its address, so the pointer stays good.
    PiggyPopup* raw = popup.get();
    auto* panel =
        buildPopupFrame(*popup, {.sortingOrder = kSortingOrder, .width = kPanelWidth, .height = kPanelHeight})
            .panel;

    addTitle(panel, "PIGGY BANK", kPanelWidth, 340, 80, {1.0f, 0.72f, 0.82f, 1});

    auto* piggy = panel->addChild<engine::Image>("Piggy", "art/rewards/piggy.svg");
    piggy->setSize(330, 330);
    piggy->setLocalPosition(-330, 60);
    piggy->setPreserveAspect(true);

    addText(panel, "MessageText",
            "Every bet drops tickets into your piggy bank.\nBreak it open and every ticket becomes a coin!",
            {640, 260}, {250, 140}, {.fontSize = 40});

    Counter amount = addCounter(panel, "AmountCounter", "art/ui/coin.svg", {620, 130}, {250, -40}, 88,
                                {1.0f, 0.86f, 0.35f, 1});
    raw->amountText = amount.amount;

    // The address of priceText is handed over, so the button's second label ends up in the popup's
    // own field.
    auto* buy = addTitledButton(panel, "BuyButton", kGreenButtonArt, "BREAK IT!", {660, 160}, {0, -300}, 54,
                                &raw->priceText);
    buy->ClickedEvent.add([raw] { raw->makePurchase(); });
    greyWhenDisabled(buy);
    raw->buyButton = buy;

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->close(); });
    raw->closeButton = close;
    return popup;
}

void PiggyPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
