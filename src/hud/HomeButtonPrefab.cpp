/*
 * Builds the square home button and its icon; whether it is visible is decided later, on awake.
 */
#include "hud/HomeButton.h"

#include "engine/widgets/Image.h"

std::unique_ptr<HomeButton> HomeButton::createPrefab() {
    auto button = std::make_unique<HomeButton>();
    button->setSize(120, 120);
    auto* icon = button->addChild<engine::Image>("Icon", ART);
    icon->stretchToParent();
    icon->setPreserveAspect(true);
    return button;
}
