/*
 * Builds the bar as a tree of root, canvas, bar image and items, and stores plain pointers to the
 * parts in the TopHud fields. Ownership goes to the tree through attach() and addChild(), so those
 * pointers last as long as their nodes. The counters must be built before the particle layer,
 * which takes its landing targets from them. registerPrefab() makes this builder available to
 * TopHud::create().
 */
#include "hud/TopHud.h"

#include "engine/Assets.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "hud/CoinDisplay.h"
#include "hud/HelpButton.h"
#include "hud/HomeButton.h"
#include "hud/LevelDisplay.h"
#include "hud/PowerupDisplay.h"
#include "keno/ParticlePlosions.h"
#include "rewards/CollectButton.h"
#include "rewards/PiggyButton.h"

namespace {

// Centres along the bar, left to right, on the 2208-wide canvas.
constexpr float kHomeX = 96;
constexpr float kLevelX = 430;
constexpr float kCoinsX = 990;
// Neighbours have to be checked against the slot widths used below: the 280-wide collect slot at
// 1720 spans 1580 to 1860, and the 130-wide piggy slot at 1945 spans 1880 to 2010, which leaves 20
// between them.
constexpr float kPowerupsX = 1420;
constexpr float kCollectX = 1720;
constexpr float kPiggyX = 1945;
// Mirrors the home button: 2208 - 96 = 2112.
constexpr float kHelpX = 2112;

template <class T>
T* placeOnBar(engine::Object* bar, std::unique_ptr<T> item, float x) {
    T* placed = bar->attach(std::move(item));
    // Anchored to the middle of the bar's left edge, so x counts from that edge and y = 0 is
    // mid-height.
    placed->setAnchors({0, 0.5f}, {0, 0.5f});
    placed->setLocalPosition(x, 0);
    return placed;
}

engine::Object* addSlot(engine::Object* bar, const char* name, float x, float width) {
    auto* slot = bar->addChild<engine::Object>(name);
    slot->setAnchors({0, 0.5f}, {0, 0.5f});
    // 150 - 20 = 130 high, which leaves 10 free above and below when centred on the bar.
    slot->setSize(width, TopHud::kBarHeight - 20);
    slot->setLocalPosition(x, 0);
    return slot;
}

}  // namespace

std::unique_ptr<TopHud> TopHud::createPrefab() {
    auto hud = std::make_unique<TopHud>();
    hud->setSize(engine::Canvas::kDefaultReferenceSize);

    auto* canvas = hud->addChild<engine::Canvas>("MainCanvas");
    canvas->setSortingOrder(kSortingOrder);
    hud->mainCanvas = canvas;

    auto* bar = canvas->addChild<engine::Image>("Bar", "art/hud/top_bar.svg");
    // The anchors span the canvas's top edge, so a width of 0 means exactly as wide as the canvas.
    // The top pivot makes the bar hang down from that edge by kBarHeight.
    bar->setAnchors({0, 1}, {1, 1});
    bar->setPivot({0.5f, 1});
    bar->setSize(0, kBarHeight);

    hud->homeButton = placeOnBar(bar, HomeButton::createPrefab(), kHomeX);
    hud->levelDisplay = placeOnBar(bar, LevelDisplay::createPrefab(), kLevelX);
    // Clear of the rim the bar's art draws along its lower edge.
    hud->levelDisplay->setLocalPosition(kLevelX, 8);
    hud->coinDisplay = placeOnBar(bar, CoinDisplay::createPrefab(), kCoinsX);
    hud->powerupDisplay = placeOnBar(bar, PowerupDisplay::createPrefab(), kPowerupsX);
    hud->collectButtonSlot = addSlot(bar, "CollectButtonSlot", kCollectX, 280);
    hud->piggyButtonSlot = addSlot(bar, "PiggyButtonSlot", kPiggyX, 130);
    // The slots are the parents, so moving a slot moves its button with it.
    hud->collectButton = hud->collectButtonSlot->attach(CollectButton::createPrefab());
    hud->piggyButton = hud->piggyButtonSlot->attach(PiggyButton::createPrefab());
    hud->helpButton = placeOnBar(bar, HelpButton::createPrefab(), kHelpX);

    // Over everything on the bar: particles fly across the counters to land on them.
    auto* coinTarget = hud->coinDisplay->findChild<engine::Object>("CoinIcon");
    auto* powerupTarget = hud->powerupDisplay->findChild<engine::Object>("PowerupIcon");
    // Attached to the canvas after the bar, so it is the later sibling. If an icon is not found by
    // name, the whole counter serves as the target.
    hud->particlePlosions = canvas->attach(ParticlePlosions::createPrefab(coinTarget != nullptr ? coinTarget : hud->coinDisplay,
                                                                         powerupTarget != nullptr ? powerupTarget : hud->powerupDisplay));
    return hud;
}

void TopHud::registerPrefab() {
    // Hands over a builder rather than a finished bar, because constructing one here would already
    // claim _instance.
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
