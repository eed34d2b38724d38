/*
 * Builds the progress bar in code: a track holding the fill, the label and a tap area, with a
 * separate icon button at the right. It also sets the three icon paths and the widget pointers, so
 * the object is ready for start to subscribe and for init to fill.
 */
#include "locations/AchievementProgressDisplay.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr float kBarHeight = 120;

}  // namespace

std::unique_ptr<AchievementProgressDisplay> AchievementProgressDisplay::createPrefab() {
    auto bar = std::make_unique<AchievementProgressDisplay>();
    bar->chestClosedSprite = "art/lobby/chest_closed.svg";
    bar->chestOpenSprite = "art/lobby/chest_open.svg";
    bar->trophySprite = "art/lobby/trophy.svg";

    auto* track = bar->addChild<engine::Image>("Track");
    track->setAnchors({0, 0.5f}, {1, 0.5f});
    // The anchors span the parent's width, so this width is relative to it. In a parent 600 wide
    // the track is 480 wide, and the shift of -60 keeps it at the left edge, leaving 120 free on
    // the right for the icon.
    track->setSize(-kBarHeight, 56);
    track->setLocalPosition(-kBarHeight / 2, 0);
    track->setColor({0, 0, 0, 0.55f});
    // The track and the fill ignore taps, which leaves them to the button laid over them.
    track->setRaycastTarget(false);

    auto* fill = track->addChild<engine::Image>("Fill");
    fill->stretchToParent();
    fill->setColor({1.0f, 0.78f, 0.16f, 1});
    fill->setFillMethod(engine::Image::FillMethod::HORIZONTAL);
    // Begins at the sliver an empty bar shows, so the first animation grows from there.
    fill->setFillAmount(START_FILL_AMOUNT);
    fill->setRaycastTarget(false);
    bar->fillImage = fill;

    auto* label = track->addChild<engine::Label>("ProgressText");
    label->stretchToParent();
    label->setFontSize(34);
    label->setBold(true);
    bar->progressText = label;

    auto* barButton = track->addChild<engine::Button>("BarButton");
    barButton->stretchToParent();
    barButton->addChild<engine::Image>("HitArea", "art/ui/alpha_zero.svg")->stretchToParent();
    bar->barButton = barButton;

    // Its own button, so a tap on the chest opens it instead of the location.
    auto* button = bar->addChild<engine::Button>("IconButton");
    button->setAnchors({1, 0.5f}, {1, 0.5f});
    // Anchor and pivot both sit at the middle of the right edge, which keeps the square inside the
    // strip the track leaves free.
    button->setPivot({1, 0.5f});
    button->setSize(kBarHeight, kBarHeight);
    auto* iconImage = button->addChild<engine::Image>("Icon", bar->trophySprite);
    iconImage->stretchToParent();
    iconImage->setPreserveAspect(true);
    bar->iconImage = iconImage;
    bar->iconButton = button;
    return bar;
}
