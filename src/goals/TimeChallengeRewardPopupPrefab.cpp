/*
 * Builds the badge reward popup in code and registers that builder under the popup's prefab path.
 * One panel carries two canvas groups, the first for the badge with its name, goal and ranks, the
 * second for the counters and the Collect button, so each can be faded as a unit. The popup's
 * layout fields receive plain pointers to the parts, and a click on Collect is routed back to the
 * popup.
 */
#include "goals/TimeChallengeRewardPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimeChallengeRewardPopup> TimeChallengeRewardPopup::createPrefab() {
    auto popup = std::make_unique<TimeChallengeRewardPopup>();
    auto frame = buildPopupFrame(*popup, {.sortingOrder = 300, .width = kPanelWidth, .height = kPanelHeight, .swungAway = false});
    auto* panel = frame.panel;
    addTitle(panel, "Badge Earned!", kPanelWidth, 400, 76, {1.0f, 0.84f, 0.3f, 1});

    auto* main = panel->addChild<engine::CanvasGroup>("MainGroup");
    main->setSize(kPanelWidth, kPanelHeight);
    popup->mainGroup = main;
    auto* badgeFrame = main->addChild<engine::Image>("BadgeFrame", "art/challenges/badge_frame.svg");
    badgeFrame->setSize(260, 260);
    badgeFrame->setLocalPosition(0, 200);
    badgeFrame->setRaycastTarget(false);
    auto* badge = badgeFrame->addChild<engine::Image>("Badge", "art/challenges/badge_placeholder.svg");
    badge->setSize(210, 210);
    badge->setRaycastTarget(false);
    popup->badgeImage = badge;
    popup->nameText = addText(main, "NameText", "", {kPanelWidth - 160, 70}, {0, 30}, {.fontSize = 54, .bold = true, .wrap = false});
    popup->goalText = addText(main, "GoalText", "", {kPanelWidth - 160, 60}, {0, -35}, {.fontSize = 44, .color = {0.82f, 0.86f, 1.0f, 1}});
    // Ranks are pushed from left to right at x = -150, 0 and 150, so rankImages[0] is the
    // leftmost.
    for (int k = 0; k < 3; ++k) {
        auto* rank = main->addChild<engine::Image>("Rank" + std::to_string(k + 1));
        rank->setSize(110, 110);
        rank->setLocalPosition(-150 + 150.0f * k, -130);
        rank->setPreserveAspect(true);
        rank->setRaycastTarget(false);
        popup->rankImages.push_back(rank);
    }
    // A child of the panel, not of MainGroup, so fading that group leaves this image visible. It
    // has the size and local coordinates of the middle rank (-150 + 150 * 1 = 0, -130).
    auto* floating = panel->addChild<engine::Image>("FloatingBadge");
    floating->setSize(110, 110);
    floating->setPreserveAspect(true);
    floating->setRaycastTarget(false);
    floating->setLocalPosition(0, -130);
    popup->floatingBadge = floating;

    auto* reward = panel->addChild<engine::CanvasGroup>("RewardGroup");
    reward->setSize(kPanelWidth, 300);
    // Positions inside the group are relative to it: the Collect button at y -80 ends up at -320 -
    // 80 = -400 in the panel.
    reward->setLocalPosition(0, -320);
    popup->rewardGroup = reward;
    const Counter coins = addCounter(reward, "CoinCounter", "art/ui/coin.svg", {400, 90}, {-230, 50}, 58);
    popup->coinText = coins.amount;
    const Counter powerups = addCounter(reward, "PowerupCounter", "art/ui/powerup.svg", {300, 90}, {250, 50}, 58);
    popup->powerupText = powerups.amount;
    popup->powerupCounter = powerups.root;
    // The click handler needs the object's address, which stays the same when the unique_ptr is
    // returned; a reference to the local popup variable would dangle.
    TimeChallengeRewardPopup* raw = popup.get();
    popup->collectButton = addTitledButton(reward, "CollectButton", kGreenButtonArt, "Collect", {420, 120}, {0, -80}, 56);
    popup->collectButton->ClickedEvent.add([raw] { raw->onCollectClick(); });
    return popup;
}

void TimeChallengeRewardPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
