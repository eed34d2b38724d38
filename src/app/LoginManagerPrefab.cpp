/*
 * Builds the loading screen's widget tree in code and returns it as a LoginManager owned by the
 * caller. A canvas with its own sorting order holds one group, and the background, logo, progress
 * icon and percentage text hang under that group. The widgets needed later are handed over as
 * plain pointers to nodes inside the same tree, so they must not be used once the tree is
 * destroyed.
 */
#include "app/LoginManager.h"

#include "app/LoadingProgressIcon.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace velmora::system {

std::unique_ptr<LoginManager> LoginManager::createPrefab(Services services) {
    auto login = std::make_unique<LoginManager>(std::move(services));
    login->stretchToParent();

    auto* canvas = login->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    login->canvas = canvas;

    auto* group = canvas->addChild<engine::CanvasGroup>("Root");
    group->stretchToParent();
    login->canvasGroup = group;

    // Opaque and tap-absorbing: the main scene is built underneath while this is up.
    auto* background = group->addChild<engine::Image>("Background", "art/loading/background.svg");
    background->stretchToParent();
    background->setColor(engine::Color::white());  // the art carries the colours

    auto* logo = group->addChild<engine::Image>("Logo", "art/loading/logo.svg");
    logo->setSize(1100, 420);
    // Taking positions as widget centres, the logo covers y -30 to 390, the icon -270 to -110 and
    // the percentage text -415 to -305. Moving or resizing one means checking these gaps again.
    logo->setLocalPosition(0, 180);
    logo->setRaycastTarget(false);

    auto* icon = group->addChild<LoadingProgressIcon>("ProgressIcon");
    icon->setSize(160, 160);
    icon->setLocalPosition(0, -190);
    auto* iconImage = icon->addChild<engine::Image>("Icon", "art/loading/ball.svg");
    iconImage->stretchToParent();
    iconImage->setRaycastTarget(false);
    icon->iconImage = iconImage;
    icon->iconMaterial = "Glow";
    auto* number = icon->addChild<engine::Label>("Number", "80");
    number->stretchToParent();
    number->setFontSize(64);
    number->setBold(true);
    number->setActive(false);
    icon->numberText = number;

    auto* percentage = group->addChild<engine::Label>("Percentage", "0%");
    percentage->setSize(600, 110);
    percentage->setLocalPosition(0, -360);
    percentage->setFontSize(72);
    percentage->setBold(true);
    login->percentageText = percentage;
    return login;
}

}  // namespace velmora::system
