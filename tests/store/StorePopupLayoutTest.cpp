/*
 * Lays out the store popup from the shipped catalogue and compares rectangles in world space. The
 * catalogue text is parsed into the game content, which feeds both the game object and the popup's
 * tiles. Each active badge is then measured against its own tile, that tile's parts, the two tab
 * buttons and the sibling tiles. Parsing has to succeed before anything is built, so a broken
 * catalogue stops the test at once.
 */
#include "ui/PopupTestSupport.h"

#include "app/ContentDirectory.h"
#include "app/GameContent.h"
#include "app/MainGame.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "store/IAPDisplayItem.h"
#include "store/StorePopup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using velmora::system::MainGame;

namespace {

struct Box {
    engine::Vec2 min;
    engine::Vec2 max;
    // The comparisons are strict, so boxes that only share an edge do not overlap: x ranges 0 to
    // 10 and 10 to 20 give false.
    bool overlaps(const Box& other) const {
        return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
    }
};

// Two opposite corners are taken to world space and sorted again, because a negative scale would
// swap them. The result is exact only while the object is not turned by an odd angle.
Box boxOf(const engine::Object* object) {
    const engine::Vec2 min = object->rectMin();
    const engine::Vec2 size = object->rectSize();
    const engine::Affine toWorld = object->localToWorld();
    const engine::Vec2 a = toWorld.apply(min);
    const engine::Vec2 b = toWorld.apply({min.x + size.x, min.y + size.y});
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// The shipped catalogue on both pages: a badge stays inside its tile and covers none of the tile's
// texts, pictures or button, no other tile and neither tab.
TEST(StorePopupLayout, BadgesCoverNothingOnEitherPage) {
    std::ifstream in(ContentDirectory::file(GameContent::IAPS_FILE));
    std::stringstream text;
    text << in.rdbuf();
    MainGame::Content content;
    std::vector<std::string> errors;
    ASSERT_TRUE(GameContent::parseIaps(text.str(), content.iaps, errors)) << errors.front();
    PopupWorld w;
    w.world.instantiate<MainGame>(content);
    std::unique_ptr<StorePopup> store = StorePopup::createPrefab();
    store->initItems(content.iaps);
    // Both pages are switched on so that one pass covers the tiles of each.
    store->coinDisplay->setActive(true);
    store->powerupDisplay->setActive(true);

    int badges = 0;
    for (IAPDisplayItem* item : store->displayItems) {
        if (item == nullptr) continue;
        for (engine::Object* badge : {item->_popularTag, item->_valueTag}) {
            if (badge == nullptr || !badge->activeSelf()) continue;
            ++badges;
            SCOPED_TRACE(item->name() + "/" + badge->name());
            const Box box = boxOf(badge);
            const Box tile = boxOf(item);
            EXPECT_TRUE(box.min.x >= tile.min.x && box.max.x <= tile.max.x && box.min.y >= tile.min.y &&
                        box.max.y <= tile.max.y);
            const std::vector<const engine::Object*> others = {
                item->_extraText,        item->_amountText,     item->_icon,
                item->_productImage,     item->_purchaseButton, store->getCoinsButton,
                store->getPowerupsButton};
            for (const engine::Object* other : others)
                EXPECT_FALSE(box.overlaps(boxOf(other))) << other->name();
            for (IAPDisplayItem* neighbour : store->displayItems) {
                // Tiles under another parent are left out, since only siblings share a page.
                if (neighbour == nullptr || neighbour == item || neighbour->parent() != item->parent())
                    continue;
                EXPECT_FALSE(box.overlaps(boxOf(neighbour))) << neighbour->name();
            }
        }
    }
    // Without this count the loops would pass with no active badge at all.
    EXPECT_GE(badges, 2) << "the shipped catalogue tags a popular and a best-value pack";
}

}  // namespace
