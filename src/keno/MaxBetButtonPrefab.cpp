#include "keno/MaxBetButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<MaxBetButton> MaxBetButton::createPrefab() {
    auto button = std::make_unique<MaxBetButton>();
    button->setSize(260, 100);

    auto* glow = button->addChild<engine::Image>("GlowOverlay", "art/keno/control_glow.svg");
    glow->setSize(300, 140);
    glow->setRaycastTarget(false);
    glow->setAlpha(0);
    button->glowOverlay = glow;

    auto* face = button->addChild<engine::Image>("ButtonImage", "art/keno/control_button.svg");
    face->stretchToParent();

    auto* pressed = button->addChild<engine::Image>("PressedImage", "art/keno/control_button_pressed.svg");
    pressed->stretchToParent();
    pressed->setRaycastTarget(false);
    pressed->setAlpha(0);
    button->pressedImage = pressed;

    auto* caption = button->addChild<engine::Label>("Text", "MAX BET");
    caption->stretchToParent();
    caption->setFontSize(40);
    caption->setBold(true);
    caption->setWrap(false);
    return button;
}
