/*
 * Builds the busy overlay in code: a canvas with its own sorting order, a group under it, and in
 * the group the blocker, the spinner and the text. Everything visible hangs under the group, so
 * one alpha value fades it all.
 */
#include "app/Loading.h"

#include "engine/Assets.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/RotateZ.h"

std::unique_ptr<Loading> Loading::createPrefab() {
    auto overlay = std::make_unique<Loading>();
    overlay->stretchToParent();

    auto* canvas = overlay->addChild<engine::Canvas>("Canvas");
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);

    auto* group = canvas->addChild<engine::CanvasGroup>("Root");
    group->stretchToParent();
    // appear() and fadeOut() reach the blocker through this pointer; left null, hiding would skip
    // the fade.
    overlay->canvasGroup = group;

    // Dims the screen and takes every tap while the game waits.
    auto* blocker = group->addChild<engine::Image>("Blocker");
    blocker->stretchToParent();
    blocker->setColor({0, 0, 0, 0.55f});

    auto* spinner = group->addChild<RotateZ>("Spinner");
    spinner->setSize(180, 180);
    spinner->speed = -4;
    auto* wheel = spinner->addChild<engine::Image>("Wheel", "art/ui/loading_spinner.svg");
    wheel->stretchToParent();
    // The blocker behind it already takes the taps.
    wheel->setRaycastTarget(false);

    auto* label = group->addChild<engine::Label>("Text", "Loading...");
    label->setSize(800, 100);
    label->setLocalPosition(0, -150);
    label->setFontSize(52);
    label->setBold(true);
    return overlay;
}

void Loading::registerPrefab() {
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
