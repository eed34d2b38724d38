/*
 * Builds the object tree of a lobby tile in code and stores the widgets in the tile's public
 * pointers, which its binding code later fills. The picture hangs from the top edge, the name and
 * the achievement bar stack up from the bottom, and the lock and its notice start hidden.
 * Registering the builder under the asset path lets the lobby create tiles by path.
 */
#include "locations/LocationDisplayItem.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementProgressDisplay.h"

namespace {

constexpr engine::Vec2 kTileSize{520, 760};
constexpr engine::Vec2 kIconSize{460, 460};
// Used for both the bar's height and the name's offset, so the name moves along when the bar
// grows.
constexpr float kBarHeight = 120;

}  // namespace

std::unique_ptr<LocationDisplayItem> LocationDisplayItem::createPrefab() {
    auto tile = std::make_unique<LocationDisplayItem>();
    tile->setSize(kTileSize);

    // The frame takes the taps for the whole tile; everything on it lets them through.
    auto* frame = tile->addChild<engine::Image>("Frame", "art/lobby/tile_frame.svg");
    frame->stretchToParent();

    auto* icon = tile->addChild<engine::Image>("Icon");
    icon->setAnchors({0.5f, 1}, {0.5f, 1});
    icon->setPivot({0.5f, 1});
    icon->setSize(kIconSize);
    // Anchor and pivot are both at the top centre, so the picture covers 30 to 490 of the tile's
    // 760 from the top.
    icon->setLocalPosition(0, -30);
    icon->setPreserveAspect(true);
    icon->setRaycastTarget(false);
    tile->icon = icon;

    auto* name = tile->addChild<engine::Label>("Name");
    name->setAnchors({0, 0}, {1, 0});
    name->setPivot({0.5f, 0});
    // The anchors span the full width, so the width is relative to the tile: 520 − 40 = 480,
    // leaving 20 on each side.
    name->setSize(-40, 90);
    // The bar covers 20 to 140 from the bottom and the name 160 to 250, just below the picture's
    // lower edge at 270.
    name->setLocalPosition(0, kBarHeight + 40);
    name->setFontSize(52);
    name->setBold(true);
    tile->nameText = name;

    auto* lock = tile->addChild<engine::Image>("LockIcon", "art/lobby/lock.svg");
    lock->setSize(180, 220);
    lock->setLocalPosition(0, 110);
    lock->setPreserveAspect(true);
    lock->setRaycastTarget(false);
    // Hidden until init binds a location and lockLevel decides.
    lock->setActive(false);
    tile->lockIcon = lock;

    auto* notif = tile->addChild<engine::Object>("LockNotif");
    notif->setSize(480, 150);
    notif->setLocalPosition(0, 110);
    auto* notifBack = notif->addChild<engine::Image>("Background");
    notifBack->stretchToParent();
    notifBack->setColor({0, 0, 0, 0.8f});
    notifBack->setRaycastTarget(false);
    auto* notifText = notif->addChild<engine::Label>("Text");
    notifText->stretchToParent();
    notifText->setFontSize(44);
    notifText->setBold(true);
    notif->setActive(false);
    tile->lockNotif = notif;
    tile->lockNotifText = notifText;

    AchievementProgressDisplay* bar = tile->attach(AchievementProgressDisplay::createPrefab());
    bar->setAnchors({0, 0}, {1, 0});
    bar->setPivot({0.5f, 0});
    bar->setSize(-40, kBarHeight);
    bar->setLocalPosition(0, 20);
    // Without this pointer, init would skip the bar and it would never receive its location.
    tile->setAchievementProgressDisplay(bar);
    return tile;
}

void LocationDisplayItem::registerPrefab() {
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
