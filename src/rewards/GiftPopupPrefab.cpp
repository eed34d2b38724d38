/*
 * Builds the gift popup's object tree and the three animations of the gift, and wires the two
 * buttons to onClick() and close(). Parts that fade separately sit in their own full-size canvas
 * groups, whose pointers go into the popup's layout fields. The gift picture is not made here:
 * init() adds it to the container and points the animator at it. registerPrefab() makes the whole
 * tree available under the popup's path.
 */
#include "rewards/GiftPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/RankUpExplosion.h"
#include "rewards/RewardLine.h"
#include "ui/PrefabBuilders.h"

#include <cmath>
#include <numbers>

using namespace velmora::system::prefab;

namespace {

constexpr int kSortingOrder = 300;
constexpr float kPanelWidth = 1300;
constexpr float kPanelHeight = 900;
constexpr float kGiftSize = 420;
constexpr float kPi = std::numbers::pi_v<float>;

engine::CanvasGroup* addFadeGroup(engine::Object* parent, const char* name) {
    auto* group = parent->addChild<engine::CanvasGroup>(name);
    group->stretchToParent();
    return group;
}

// Here t runs from 0 to 1 over a clip. Every state writes scale, rotation and position, even those
// it keeps at rest, so switching states partway leaves nothing behind from the one before.
void addGiftAnimations(engine::Animator& animator) {
    // A slow breath while it waits.
    animator.addState(GiftPopup::ANIM_GIFT_IDLE, 1.6f, true, [](engine::Object& gift, float t) {
        // One full sine wave per clip starts and ends at 0, so the loop has no visible seam. At t
        // = 0.25 the gift is 1.03 wide, 0.97 high and 6 units up.
        const float breath = std::sin(t * 2 * kPi);
        gift.setLocalScale({1.0f + 0.03f * breath, 1.0f - 0.03f * breath, 1});
        gift.setLocalEulerAngles({0, 0, 0});
        gift.setLocalPosition(0, 6 * breath);
    });
    // A hop with a squash on landing.
    animator.addState(GiftPopup::ANIM_GIFT_BOUNCE, 0.8f, false, [](engine::Object& gift, float t) {
        // The hop fills the first 0.7 of the clip and peaks at 70 units at t = 0.35. The squash
        // fills the rest and peaks at t = 0.85 with a scale of 1.12 by 0.88. Both are back to rest
        // at t = 1.
        const float hop = std::sin(std::min(t / 0.7f, 1.0f) * kPi);
        const float squash = t > 0.7f ? std::sin((t - 0.7f) / 0.3f * kPi) : 0.0f;
        gift.setLocalPosition(0, 70 * hop);
        gift.setLocalScale({1.0f + 0.12f * squash, 1.0f - 0.12f * squash, 1});
        gift.setLocalEulerAngles({0, 0, 0});
    });
    // A rattle side to side, dying away.
    animator.addState(GiftPopup::ANIM_GIFT_SHAKE, 0.8f, false, [](engine::Object& gift, float t) {
        // Four full swings whose reach shrinks with 1 - t: the first peak, at t = 0.0625, is 11.25
        // degrees and the last frame is upright.
        gift.setLocalEulerAngles({0, 0, 12.0f * std::sin(t * 8 * kPi) * (1 - t)});
        gift.setLocalScale(1);
        gift.setLocalPosition(0, 0);
    });
}

}  // namespace

std::unique_ptr<GiftPopup> GiftPopup::createPrefab() {
    auto popup = std::make_unique<GiftPopup>();
    GiftPopup* raw = popup.get();
    auto* panel =
        buildPopupFrame(*popup, {.sortingOrder = kSortingOrder, .width = kPanelWidth, .height = kPanelHeight})
            .panel;

    raw->_titleText = addTitle(panel, "REWARD!", kPanelWidth, 360, 84, {1.0f, 0.86f, 0.35f, 1});

    raw->_raysCanvasGroup = addFadeGroup(panel, "Rays");
    auto* rays = raw->_raysCanvasGroup->addChild<engine::Image>("RaysImage", "art/rewards/rays.svg");
    rays->setSize(1000, 1000);
    rays->setLocalPosition(0, 20);
    rays->setRaycastTarget(false);

    raw->_giftCanvasGroup = addFadeGroup(panel, "GiftGroup");
    auto* container = raw->_giftCanvasGroup->addChild<engine::Object>("GiftContainer");
    container->setSize(kGiftSize, kGiftSize);
    container->setLocalPosition(0, 20);
    raw->_giftContainer = container;
    auto* animator = raw->_giftCanvasGroup->addChild<engine::Animator>("GiftAnimator");
    addGiftAnimations(*animator);
    // Stays off until init()'s second timeout, when there is a picture to move.
    animator->setEnabled(false);
    raw->_giftAnimator = animator;
    // The order must follow the GiftType values, since init() uses them as indexes.
    raw->_giftTemplates = {"art/rewards/gift_meter_1.svg", "art/rewards/gift_meter_2.svg",
                           "art/rewards/gift_location.svg"};

    RankUpExplosion* burst = panel->attach(RankUpExplosion::createPrefab(900, ""));
    burst->setName("Explosion");
    burst->setLocalPosition(0, 20);
    raw->_explosionEffect = burst;

    raw->_giftButtonCanvasGroup = addFadeGroup(panel, "GiftButtonGroup");
    auto* giftButton = raw->_giftButtonCanvasGroup->addChild<engine::Button>("GiftButton");
    // The tap area is 480 by 480, which reaches 30 units past the gift on each side.
    giftButton->setSize(kGiftSize + 60, kGiftSize + 60);
    giftButton->setLocalPosition(0, 20);
    giftButton->addChild<engine::Image>("HitArea", "art/ui/alpha_zero.svg")->stretchToParent();
    // Capturing the raw pointer works because the button is a child of the popup and the popup
    // object stays at its address when the unique_ptr is returned.
    giftButton->ClickedEvent.add([raw] { raw->onClick(); });
    addText(raw->_giftButtonCanvasGroup, "TapText", "TAP TO OPEN!", {800, 80}, {0, -300},
            {.fontSize = 52, .bold = true, .wrap = false});

    raw->_rewardsPanelCanvasGroup = addFadeGroup(panel, "RewardsPanel");
    RewardLine coins =
        RewardLine::add(raw->_rewardsPanelCanvasGroup, "CoinContainer", "art/ui/coin.svg", "", {0, 110});
    // Only the amount is wanted on these lines, so the title that comes with a RewardLine is
    // hidden.
    coins.title->setActive(false);
    raw->_coinContainer = coins.root;
    raw->_coinAmountText = coins.amount;
    raw->_coinPlosionPoint = coins.plosionPoint;
    RewardLine powerups = RewardLine::add(raw->_rewardsPanelCanvasGroup, "PowerupContainer",
                                          "art/ui/powerup.svg", "", {0, -80});
    powerups.title->setActive(false);
    raw->_powerupContainer = powerups.root;
    raw->_powerupAmountText = powerups.amount;
    raw->_powerupPlosionPoint = powerups.plosionPoint;

    raw->_doneButtonCanvasGroup = addFadeGroup(panel, "DoneButtonGroup");
    auto* done = addTitledButton(raw->_doneButtonCanvasGroup, "DoneButton", kGreenButtonArt, "DONE",
                                 {480, 150}, {0, -330}, 60);
    done->ClickedEvent.add([raw] { raw->close(); });
    // Inactive until particlesComplete() shows it, so it cannot be pressed while the gift is still
    // wrapped.
    raw->_doneButtonCanvasGroup->setActive(false);
    return popup;
}

void GiftPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
