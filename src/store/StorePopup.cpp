/*
 * Opens the store, switches between its coin and powerup pages and hands the catalogue's packs to
 * the tiles. open() goes through the popup manager, whose callback picks the page, fills the tiles
 * and then shows the popup. The page on show is not stored anywhere: it is read back from which
 * page object is active. Tiles and packs are matched by catalogue index.
 */
#include "store/StorePopup.h"

#include "app/MainGame.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "store/IAPDisplayItem.h"
#include "store/OutOfPopup.h"
#include "ui/PopupManager.h"

using velmora::system::PopupId;
using velmora::system::PopupManager;

const char* toString(StorePopup::DisplayPage page) {
    switch (page) {
        case StorePopup::DisplayPage::NONE: return "NONE";
        case StorePopup::DisplayPage::COINS: return "COINS";
        case StorePopup::DisplayPage::POWERUPS: return "POWERUPS";
    }
    // Reached by a number cast to the enum that matches none of its values.
    return "UNKNOWN";
}

StorePopup::StorePopup(std::string name) : Popup(std::move(name)) {}

StorePopup::~StorePopup() = default;

void StorePopup::open(DisplayPage displayPage) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("store not shown: there is no popup manager");
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::STORE);
    // Another path in the context, or a prefab already registered under this one, is left alone.
    // This has to come before openPopup(), which needs the prefab.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath)) {
        registerPrefab();
    }
    // The page is captured by value, so the callback does not depend on this call's stack frame.
    manager->openPopup<StorePopup>(PopupId::STORE, [displayPage](StorePopup* popup) {
        if (displayPage == DisplayPage::COINS) popup->showCoins();
        if (displayPage == DisplayPage::POWERUPS) popup->showPowerups();
        // Coins is the fallback for when neither page is active; otherwise NONE leaves the current
        // page as it is.
        if (displayPage == DisplayPage::NONE && popup->currentPage() == DisplayPage::NONE) popup->showCoins();
        if (velmora::system::MainGame* game = velmora::system::MainGame::instance())
            popup->initItems(game->iaps());
        popup->show(true);
    });
}

StorePopup* StorePopup::openStore() {
    PopupManager* manager = PopupManager::instance();
    return manager == nullptr ? nullptr : manager->getOpenPopup<StorePopup>(PopupId::STORE);
}

StorePopup::DisplayPage StorePopup::currentPage() const {
    if (coinDisplay != nullptr && coinDisplay->activeSelf()) return DisplayPage::COINS;
    if (powerupDisplay != nullptr && powerupDisplay->activeSelf()) return DisplayPage::POWERUPS;
    return DisplayPage::NONE;
}

namespace {

// The page on show has its tab lit; the other tab is dimmed until tapped.
void lightTab(engine::Button* tab, bool current) {
    if (tab == nullptr) return;
    tab->setInteractable(!current);
    // The face is looked up by child name, so a tab without a "Background" image changes its
    // interactable state but not its colour.
    if (auto* face = tab->findChild<engine::Image>("Background"))
        face->setColor(current ? engine::Color{1, 1, 1, 1} : engine::Color{0.55f, 0.5f, 0.7f, 1});
}

}  // namespace

void StorePopup::showCoins() {
    if (currentPage() == DisplayPage::COINS) return;
    if (title != nullptr) title->setText("get coins");
    if (subTitle != nullptr) subTitle->setText("Get up to 100% bonus coins!");
    // Both pages are set together so that one stays on; currentPage() checks coins first and would
    // hide a powerup page left on beside it.
    if (coinDisplay != nullptr) coinDisplay->setActive(true);
    if (powerupDisplay != nullptr) powerupDisplay->setActive(false);
    lightTab(getCoinsButton, true);
    lightTab(getPowerupsButton, false);
}

void StorePopup::showPowerups() {
    if (currentPage() == DisplayPage::POWERUPS) return;
    if (title != nullptr) title->setText("get powerups");
    if (subTitle != nullptr) subTitle->setText("Use powerups to win bonuses!");
    if (coinDisplay != nullptr) coinDisplay->setActive(false);
    if (powerupDisplay != nullptr) powerupDisplay->setActive(true);
    lightTab(getCoinsButton, false);
    lightTab(getPowerupsButton, true);
}

void StorePopup::initItems(const std::vector<IAPContext>& iaps) {
    // Stops at the shorter list: with 8 packs and 6 slots, packs 0 to 5 are handled.
    for (std::size_t i = 0; i < iaps.size() && i < displayItems.size(); ++i) {
        IAPDisplayItem* item = displayItems[i];
        // The prefab builder leaves a null slot for a pack that was off the store page when the
        // layout was built.
        if (item == nullptr) continue;
        // The pack has a tile but has since left the store page, so the tile is hidden and the
        // others keep their places.
        if (!iaps[i].showInStore()) {
            item->setActive(false);
            continue;
        }
        item->init(iaps[i]);
    }
}

void StorePopup::installOpenHooks() {
    // One function serves both hooks. The page is converted by number, so the two enums must
    // agree: 1 is coins and 2 is powerups. NONE leaves a store that is already open unchanged.
    auto openOnPage = [](OutOfPopup::DisplayPage page) {
        // With the store already open, a second tap switches its page instead of stacking another.
        const auto storePage = static_cast<DisplayPage>(static_cast<int>(page));
        if (StorePopup* store = openStore()) {
            if (storePage == DisplayPage::COINS) store->showCoins();
            if (storePage == DisplayPage::POWERUPS) store->showPowerups();
            return;
        }
        open(storePage);
    };
    OutOfPopup::setOpenStoreHook(openOnPage);
    TopHud::setOpenStoreHook(openOnPage);
}
