/*
 * Builds the store popup in code: the frame, title and tabs, two pages, and a tile for each
 * catalogue pack on the store page. createPrefab() sorts the packs by currency, tilePositions()
 * works out a centred grid for each page, and addTile() builds each tile, which is then stored in
 * displayItems under its catalogue index. StorePopup::initItems() relies on those indices later.
 * The layout follows the catalogue as it stands when the builder runs.
 */
#include "store/StorePopup.h"

#include "app/MainGame.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "store/IAPDisplayItem.h"
#include "ui/PrefabBuilders.h"

#include <vector>

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 300;
constexpr float kPanelWidth = 2000;
constexpr float kPanelHeight = 1160;
// A full row takes 3 * 560 + 2 * 40 = 1760, which fits the page width of 2000 - 120 = 1880. Check
// this sum again when changing the tile width, the gap or the column count.
constexpr engine::Vec2 kTileSize{560, 400};
constexpr float kTileGapX = 40;
constexpr float kTileGapY = 24;
constexpr int kColumns = 3;
// The pages sit below the title, subtitle and tabs.
constexpr float kPageCentreY = -135;
// A badge sits inside its tile, left of the product picture and between the caption and the amount,
// so it covers neither them nor the tabs or the tile above.
constexpr float kBadgeSize = 124;
// The badge covers x -260 to -136 and y 6 to 130 in its tile. The tile's edge is at x -280, the
// picture's box starts at x -125, the caption's box ends at y 137 and the amount's starts at y 2.
constexpr engine::Vec2 kBadgeAt{-198, 68};

// Lays out the page's tiles in rows of three, centred, the last row centred on its own.
std::vector<engine::Vec2> tilePositions(int count) {
    std::vector<engine::Vec2> positions;
    // Division rounding up: 5 tiles give (5 + 2) / 3 = 2 rows. With no tiles the loop does not run
    // and the list is empty.
    const int rows = (count + kColumns - 1) / kColumns;
    const float totalHeight = rows * kTileSize.y + (rows - 1) * kTileGapY;
    for (int i = 0; i < count; ++i) {
        const int row = i / kColumns;
        // The last row may be short: with 5 tiles, row 1 holds min(3, 5 - 3) = 2.
        const int inRow = std::min(kColumns, count - row * kColumns);
        const int column = i % kColumns;
        const float rowWidth = inRow * kTileSize.x + (inRow - 1) * kTileGapX;
        // Starts at the row's left edge plus half a tile, as positions are tile centres. A full
        // row gives -600, 0 and 600; a row of two is 1160 wide and gives -300 and 300.
        const float x = -rowWidth / 2 + kTileSize.x / 2 + column * (kTileSize.x + kTileGapX);
        // Rows run downwards from the top. Two rows are 824 high together, so their centres are at
        // 212 and -212.
        const float y = totalHeight / 2 - kTileSize.y / 2 - row * (kTileSize.y + kTileGapY);
        positions.push_back({x, y});
    }
    return positions;
}

// Texts start empty and both badges hidden; the tile gets its pack later, when initItems() calls
// init(). The index is the catalogue index, not the place on the page.
IAPDisplayItem* addTile(engine::Object* page, int index, engine::Vec2 position) {
    auto* item = page->addChild<IAPDisplayItem>("IAPDisplayItem" + std::to_string(index));
    item->setSize(kTileSize);
    item->setLocalPosition(position.x, position.y);

    auto* frame = item->addChild<engine::Image>("Frame", "art/store/tile.svg");
    frame->stretchToParent();
    // The pictures in a tile are kept out of hit testing, so they cannot take taps meant for the
    // buy button.
    frame->setRaycastTarget(false);

    item->_productImage = item->addChild<engine::Image>("ProductImage", "art/store/coins_1.svg");
    item->_productImage->setSize(250, 170);
    item->_productImage->setLocalPosition(0, 80);
    item->_productImage->setPreserveAspect(true);
    item->_productImage->setRaycastTarget(false);

    item->_icon = item->addChild<engine::Image>("Icon", "art/ui/coin.svg");
    item->_icon->setSize(64, 64);
    item->_icon->setLocalPosition(-170, -38);
    item->_icon->setPreserveAspect(true);
    item->_icon->setRaycastTarget(false);

    item->_amountText =
        addText(item, "AmountText", "", {380, 80}, {30, -38}, {.fontSize = 64, .bold = true, .wrap = false});
    item->_extraText =
        addText(item, "ExtraText", "", {500, 50}, {0, 162},
                {.fontSize = 36, .bold = true, .wrap = false, .color = {1.0f, 0.93f, 0.45f, 1}});

    engine::Label* cost = nullptr;
    item->_purchaseButton =
        addTitledButton(item, "PurchaseButton", kGreenButtonArt, "", {360, 110}, {0, -140}, 52, &cost);
    item->_costText = cost;
    // The handler keeps a plain pointer to the tile, which works because the button is built under
    // that tile.
    item->_purchaseButton->ClickedEvent.add([item] { item->onPurchaseClicked(); });

    auto* popular = item->addChild<engine::Image>("PopularTag", "art/store/badge_popular.svg");
    popular->setSize(kBadgeSize, kBadgeSize);
    popular->setLocalPosition(kBadgeAt.x, kBadgeAt.y);
    popular->setRaycastTarget(false);
    popular->setActive(false);
    item->_popularTag = popular;

    // Shares its place and size with the popular badge, so the two would cover each other if both
    // were shown.
    auto* value = item->addChild<engine::Image>("ValueTag", "art/store/badge_best_value.svg");
    value->setSize(kBadgeSize, kBadgeSize);
    value->setLocalPosition(kBadgeAt.x, kBadgeAt.y);
    value->setRaycastTarget(false);
    value->setActive(false);
    item->_valueTag = value;
    return item;
}

}  // namespace

std::unique_ptr<StorePopup> StorePopup::createPrefab() {
    auto popup = std::make_unique<StorePopup>();
    // The button handlers keep this plain pointer. It stays valid after the return, because moving
    // the unique_ptr does not move the popup itself.
    StorePopup* raw = popup.get();
    auto* panel = buildPopupFrame(*popup, {.sortingOrder = kSortingOrder,
                                           .width = kPanelWidth,
                                           .height = kPanelHeight,
                                           .panelArt = "art/store/store_panel.svg"})
                      .panel;

    popup->title = addTitle(panel, "get coins", kPanelWidth, 500, 84);
    popup->title->setBold(true);
    popup->subTitle = addText(panel, "SubTitle", "Get up to 100% bonus coins!", {kPanelWidth - 300, 60},
                              {0, 420}, {.fontSize = 42, .wrap = false, .color = {0.85f, 0.9f, 1, 1}});

    popup->getCoinsButton =
        addTitledButton(panel, "GetCoinsButton", "art/store/tab.svg", "COINS", {380, 100}, {-210, 320}, 48);
    popup->getCoinsButton->ClickedEvent.add([raw] { raw->showCoins(); });
    popup->getPowerupsButton = addTitledButton(panel, "GetPowerupsButton", "art/store/tab.svg", "POWERUPS",
                                               {380, 100}, {210, 320}, 48);
    popup->getPowerupsButton->ClickedEvent.add([raw] { raw->showPowerups(); });

    auto addPage = [&](const char* name) {
        auto* page = panel->addChild<engine::Object>(name);
        page->setSize(kPanelWidth - 120, kPanelHeight - 420);
        page->setLocalPosition(0, kPageCentreY);
        return page;
    };
    popup->coinDisplay = addPage("CoinDisplay");
    popup->powerupDisplay = addPage("PowerupDisplay");
    // Coins is the starting page. The pages share one position, so with both on they would lie on
    // top of each other.
    popup->powerupDisplay->setActive(false);

    // One slot per catalogue index, on the page of the pack's currency; packs off the store page get
    // a hidden slot so the indices still line up.
    std::vector<IAPContext> iaps;
    // Without a running game the list stays empty, and the popup is built with two empty pages.
    if (velmora::system::MainGame* game = velmora::system::MainGame::instance()) iaps = game->iaps();
    std::vector<int> coinSlots;
    std::vector<int> powerupSlots;
    for (int i = 0; i < static_cast<int>(iaps.size()); ++i) {
        // Such a pack gets no tile at all; its entry in displayItems stays null.
        if (!iaps[i].showInStore()) continue;
        (iaps[i].iaptype() == CurrencyContext::CurrencyType::POWERUPS ? powerupSlots : coinSlots)
            .push_back(i);
    }
    // Sized to the whole catalogue before any tile is placed. With pack 0 for coins, pack 1 off
    // the page and pack 2 for powerups, it ends up as tile, null, tile.
    popup->displayItems.assign(iaps.size(), nullptr);
    auto place = [&](engine::Object* page, const std::vector<int>& slots) {
        const std::vector<engine::Vec2> positions = tilePositions(static_cast<int>(slots.size()));
        // k is the place on this page, while slots[k] is the catalogue index that names and files
        // the tile.
        for (std::size_t k = 0; k < slots.size(); ++k)
            popup->displayItems[slots[k]] = addTile(page, slots[k], positions[k]);
    };
    place(popup->coinDisplay, coinSlots);
    place(popup->powerupDisplay, powerupSlots);

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void StorePopup::registerPrefab() {
    // Hands over the builder rather than a finished popup, so the catalogue is read when the
    // builder runs.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
