/*
 * Builds the out-of-currency popup in code: one frame holding a coins page and a powerups page
 * with the same layout, plus a shared close button. The popup keeps pointers to both pages so that
 * init can show one and hide the other. Registering the builder lets the popup be created from its
 * prefab path.
 */
#include "store/OutOfPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 200;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 760;

// Holds plain pointers, which is enough because the texts passed in are string literals.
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

    // Width follows the panel: 1300 - 140 = 1160, and wrapping is off, so a longer title has to be
    // checked against that.
    addText(page, "TitleText", text.title, {kPanelWidth - 140, 120}, {0, 290},
            {.fontSize = 76, .bold = true, .wrap = false});

    auto* icon = page->addChild<engine::Image>("Icon", text.icon);
    icon->setSize(220, 220);
    icon->setLocalPosition(0, 110);
    icon->setPreserveAspect(true);

    addText(page, "MessageText", text.message, {kPanelWidth - 160, 160}, {0, -60});

    auto* button = addTitledButton(page, "GetCurrencyButton", kGreenButtonArt, text.button, {520, 150}, {0, -270}, 58);
    // Both pages use the same handler; getCurrency picks the store page from what init stored, not
    // from the button clicked.
    button->ClickedEvent.add([popup] { popup->getCurrency(); });
    return page;
}

}  // namespace

std::unique_ptr<OutOfPopup> OutOfPopup::createPrefab() {
    auto popup = std::make_unique<OutOfPopup>();
    // The handlers keep this raw pointer; returning the unique_ptr moves ownership but not the
    // object, so it stays valid for as long as the popup lives.
    OutOfPopup* raw = popup.get();
    auto* panel =
        buildPopupFrame(*popup, {.sortingOrder = kSortingOrder, .width = kPanelWidth, .height = kPanelHeight}).panel;

    popup->coinsPage = addPage(panel, raw,
                               {"CoinsPage", "OUT OF COINS!", "Grab more coins and keep the balls rolling!",
                                "GET COINS", "art/ui/coin.svg"});
    popup->powerupsPage = addPage(
        panel, raw,
        {"PowerupsPage", "OUT OF POWERUPS!", "Powerups give you ten power plays with far more red balls!",
         "GET POWERUPS", "art/ui/powerup.svg"});
    // The pages fill the same panel, so one starts hidden; init later sets both.
    popup->powerupsPage->setActive(false);

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->onCloseClick(); });

    return popup;
}

void OutOfPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
