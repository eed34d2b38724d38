/*
 * Builds the square help button with one icon that fills it and keeps the picture's proportions.
 */
#include "hud/HelpButton.h"

#include "engine/widgets/Image.h"

std::unique_ptr<HelpButton> HelpButton::createPrefab() {
    auto button = std::make_unique<HelpButton>();
    button->setSize(120, 120);
    auto* icon = button->addChild<engine::Image>("Icon", ART);
    icon->stretchToParent();
    icon->setPreserveAspect(true);
    return button;
}
