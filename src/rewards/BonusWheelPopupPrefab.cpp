/*
 * Builds the bonus wheel popup in code and registers that builder under the prefab path.
 * createPrefab makes the frame, then the wheel with its glows, turning disc, sixteen slices,
 * pointer, button and tick components. As it goes it stores pointers to these parts in the popup,
 * the wheel and the slices, whose own code depends on them. Icons and amounts set here are
 * placeholders until BonusSpinWheelItem::init fills them in.
 */
#include "rewards/BonusWheelPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CachedLayer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/BonusSpinWheel.h"
#include "rewards/BonusSpinWheelContext.h"
#include "rewards/BonusSpinWheelItem.h"
#include "ui/PrefabBuilders.h"
#include "ui/UpdateComponent.h"

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 250;
constexpr float kWheelSize = 900;
// 900 / 2 - 30 = 420, so the wedges stop 30 short of the disc's edge.
constexpr float kRadius = kWheelSize / 2 - 30;
// A slice's picture: a wedge from the centre (its pivot) to the rim, pointing up.
constexpr float kSliceWidth = 190;

// Decoration takes no pointer hits, so art lying over the wheel doesn't keep a finger from
// reaching it.
engine::Image* addArt(engine::Object* parent, const char* name, const char* art, float w, float h,
                      engine::Vec2 at = {0, 0}) {
    auto* image = parent->addChild<engine::Image>(name, art);
    image->setSize(w, h);
    image->setLocalPosition(at.x, at.y);
    image->setRaycastTarget(false);
    return image;
}

BonusSpinWheelItem* addSlice(engine::Object* slices, BonusSpinWheel* wheel, int index) {
    auto* item = slices->addChild<BonusSpinWheelItem>("Slice" + std::to_string(index));
    item->setSize(kSliceWidth, kRadius);
    item->setPivot({0.5f, 0});
    item->_spinWheel = wheel;
    // The art alternates by index. With sixteen slices the last, 15, is odd and meets slice 0,
    // which is even, so no neighbours match; an odd count would break that.
    auto* background = item->addChild<engine::Image>(
        "Background", index % 2 == 0 ? "art/rewards/wheel_slice_a.svg" : "art/rewards/wheel_slice_b.svg");
    background->stretchToParent();
    item->_image = background;

    // Icon and amount sit in an object of their own, so showContent can scale them while the
    // background stays. It is 420 * 0.6 = 252 high and hangs 24 below the rim, which puts it 144
    // to 396 from the wheel's centre, clear of the hub button's 135.
    auto* content = item->addChild<engine::Object>("Content");
    content->setSize(kSliceWidth, kRadius * 0.6f);
    content->setAnchors({0.5f, 1}, {0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setLocalPosition(0, -24);
    item->content = content;
    auto* icon = content->addChild<engine::Image>("Icon", "art/ui/coin.svg");
    icon->setSize(84, 84);
    icon->setAnchors({0.5f, 1}, {0.5f, 1});
    icon->setLocalPosition(0, -60);
    icon->setPreserveAspect(true);
    icon->setRaycastTarget(false);
    item->_iconImage = icon;
    // The box is 210 by 60 before the quarter turn below, which lays its long side along the
    // wedge, where there is more room than across its width of 190.
    auto* amount = addText(content, "AmountText", "0", {kRadius * 0.5f, 60}, {0, -40},
                           {.fontSize = 44, .bold = true, .wrap = false});
    amount->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    amount->setLocalEulerAngles({0, 0, 90});
    item->amountText = amount;
    return item;
}

}  // namespace

std::unique_ptr<BonusWheelPopup> BonusWheelPopup::createPrefab() {
    auto popup = std::make_unique<BonusWheelPopup>();
    BonusWheelPopup* raw = popup.get();
    auto frame = buildPopupFrame(*popup, {.sortingOrder = kSortingOrder,
                                          .width = kWheelSize + 200,
                                          .height = kWheelSize + 200,
                                          .panelArt = "art/ui/alpha_zero.svg",
                                          .blockerAlpha = 0.8f});
    engine::Object* panel = frame.panel;
    raw->_canvasCamera = frame.canvas;

    auto* wheel = panel->addChild<BonusSpinWheel>();
    wheel->setSize(kWheelSize, kWheelSize);
    wheel->setLocalPosition(0, -70);
    wheel->_spinPopup = raw;
    wheel->_mainTransform = wheel;
    wheel->_jackpotMaterial = "art/rewards/wheel_slice_jackpot.svg";
    // Indexed by BonusSpinRewardType, so the order has to follow the enumeration: coins first,
    // then power-ups.
    wheel->_rewardSprites = {"art/ui/coin.svg", "art/ui/powerup.svg"};
    raw->_wheel = wheel;

    wheel->_wheelGlow =
        addArt(wheel, "WheelGlow", "art/rewards/wheel_glow.svg", kWheelSize + 180, kWheelSize + 180);
    // The light sits inside a group so that its opacity can be changed through _pulseCanvasGroup.
    auto* pulse = wheel->addChild<engine::CanvasGroup>("Pulse");
    pulse->stretchToParent();
    addArt(pulse, "PulseLight", "art/rewards/rays.svg", kWheelSize + 300, kWheelSize + 300);
    wheel->_pulseCanvasGroup = pulse;

    auto* rainbow =
        addArt(wheel, "RainbowGlow", "art/rewards/wheel_rainbow.svg", kWheelSize + 60, kWheelSize + 60);
    wheel->_rainbowGlow = rainbow;

    auto* container = wheel->addChild<engine::Object>("WheelContainer");
    container->stretchToParent();
    wheel->_wheelContainer = container;
    // The disc and its slices turn as one picture, drawn once per prize set rather than per frame.
    auto* turning = container->addChild<engine::CachedLayer>("WheelLayer");
    turning->setSize(kWheelSize, kWheelSize);
    turning->setCoarseWhileFast(true);
    // What the finger grabs: the whole disc, turning underneath.
    auto* disc = turning->addChild<engine::Image>("Wheel", "art/rewards/wheel_rim.svg");
    disc->setSize(kWheelSize, kWheelSize);
    wheel->_wheelRect = turning;
    // The container is the parent of the turning layer and stays still while the layer turns. A
    // finger's angle measured against the layer itself would shift with the wheel.
    wheel->_dragReferenceRect = container;
    auto* slices = disc->addChild<engine::Object>("SliceContainer");
    // With no size, every anchor in it falls on the same point, so the wedges share one centre to
    // turn about.
    slices->setSize(0, 0);
    wheel->_sliceContainer = slices;
    // Added in index order, so _items[i] is the slice at place i in the wheel.
    for (int i = 0; i < BonusSpinWheelContext::SLICE_COUNT; ++i)
        wheel->_items.push_back(addSlice(slices, wheel, i));

    auto* glass = container->addChild<engine::Object>("GlassContainer");
    glass->stretchToParent();
    addArt(glass, "Glass", "art/rewards/wheel_glass.svg", kWheelSize, kWheelSize);
    wheel->_glassContainer = glass;

    // A child of the wheel and not of the turning layer, so it stays upright at the top while the
    // slices pass beneath it.
    auto* sliceGlow = addArt(wheel, "SliceGlow", "art/rewards/wheel_slice_glow.svg", kSliceWidth + 40,
                             kRadius + 20, {0, 0});
    sliceGlow->setPivot({0.5f, 0});
    wheel->_sliceGlow = sliceGlow;

    auto* burst = addArt(wheel, "SliceWinPlosion", "art/rewards/burst.svg", 520, 520, {0, kRadius * 0.62f});
    burst->setActive(false);
    // Both effects are the same object, so switching one on or off does the same to the other.
    wheel->_sliceWinPlosion = burst;
    wheel->_powerUpPlosion = burst;

    auto* arrow =
        addArt(wheel, "SpinArrow", "art/rewards/wheel_pointer.svg", 130, 150, {0, kWheelSize / 2 - 10});
    arrow->setPivot({0.5f, 0.2f});
    wheel->_spinArrow = arrow;

    auto* spinButton = addIconButton(wheel, "SpinButton", "art/rewards/wheel_hub.svg", {270, 270}, {0, 0});
    addText(spinButton, "Text", "SPIN", {240, 100}, {0, 0}, {.fontSize = 70, .bold = true, .wrap = false});
    // The button is the wheel's own child, so the captured pointer doesn't outlive the wheel
    // through this handler.
    spinButton->ClickedEvent.add([wheel] { wheel->onSpinClick(); });
    wheel->_spinButton = spinButton;

    // Placed on the panel, so moving or scaling the wheel leaves the hint alone.
    wheel->_spinText =
        addText(panel, "SpinText", "TAP SPIN OR FLICK THE WHEEL!", {1400, 90}, {0, -585},
                {.fontSize = 56, .bold = true, .wrap = false, .color = {1.0f, 0.86f, 0.35f, 1}});

    // Spinning and drag sampling each get their own component, so one can tick while the other is
    // off.
    auto* spinTicks = wheel->addChild<UpdateComponent>("SpinUpdateComponent");
    wheel->_spinUpdateComponent = spinTicks;
    auto* dragTicks = wheel->addChild<UpdateComponent>("DragUpdateComponent");
    wheel->_dragUpdateComponent = dragTicks;
    return popup;
}

// Registers a function rather than a finished popup, so each call of it builds a fresh tree.
void BonusWheelPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
