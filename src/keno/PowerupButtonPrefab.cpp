#include "keno/PowerupButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<PowerupButton> PowerupButton::createPrefab() {
    auto button = std::make_unique<PowerupButton>();
    button->setSize(260, 150);

    auto* glow = button->addChild<engine::Image>("GlowOverlay", "art/keno/control_glow.svg");
    glow->setSize(300, 190);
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

    auto* icon = button->addChild<engine::Image>("PowerupImage", kPowerupSprite);
    icon->setAnchors({0, 0.5f}, {0, 0.5f});
    icon->setPivot({0, 0.5f});
    icon->setSize(110, 110);
    icon->setLocalPosition(16, 8);
    icon->setPreserveAspect(true);
    icon->setRaycastTarget(false);
    button->powerupImage = icon;

    auto* amount = button->addChild<engine::Label>("AmountText", "0");
    amount->setAnchors({1, 0.5f}, {1, 0.5f});
    amount->setPivot({1, 0.5f});
    amount->setSize(120, 70);
    amount->setLocalPosition(-16, 14);
    amount->setFontSize(52);
    amount->setBold(true);
    amount->setWrap(false);
    button->amountText = amount;

    auto* caption = button->addChild<engine::Label>("Caption", "POWERUP");
    caption->setAnchors({0, 0}, {1, 0});
    caption->setPivot({0.5f, 0});
    caption->setSize(0, 36);
    caption->setLocalPosition(0, 6);
    caption->setFontSize(26);
    caption->setBold(true);
    return button;
}
