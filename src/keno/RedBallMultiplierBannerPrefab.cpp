/*
 * Builds the banner's layout and registers its factory under the prefab path. The nesting matters:
 * the cloud sits inside the fade group and the text inside the cloud, so one alpha and one scale
 * move the whole picture.
 */
#include "keno/RedBallMultiplierBanner.h"

#include "engine/Assets.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<RedBallMultiplierBanner> RedBallMultiplierBanner::createPrefab() {
    auto banner = std::make_unique<RedBallMultiplierBanner>();
    banner->stretchToParent();

    auto* group = banner->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    // Zero alpha here and zero scale on the cloud are the starting points from which the first
    // show animates.
    group->setAlpha(0);
    // The banner only announces; taps go through to the table.
    group->setBlocksRaycasts(false);
    banner->canvasGroup = group;

    auto* cloud = group->addChild<engine::Image>("CloudBackground", "art/keno/red_ball_cloud.svg");
    cloud->setSize(1100, 460);
    cloud->setPreserveAspect(true);
    cloud->setLocalScale(0);
    banner->cloudBackground = cloud;

    // The 2 is a placeholder; showMultiplierBanner sets the real text each time.
    auto* text = cloud->addChild<engine::Label>("MultiplierText", multiplierLabel(2));
    text->stretchToParent();
    text->setFontSize(140);
    text->setBold(true);
    text->setWrap(false);
    text->setColor({0.86f, 0.08f, 0.12f, 1});
    banner->multiplierText = text;
    return banner;
}

void RedBallMultiplierBanner::registerPrefab() {
    // Each call of the registered function builds a new banner.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
