/*
 * Lays out the powerup button: a shared control face behind, the icon on the left, the amount on
 * the right and a caption along the bottom. The parts that change at run time are stored in the
 * button's fields, which its refresh and selection code then drives.
 */
#include "keno/PowerupButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<PowerupButton> PowerupButton::createPrefab() {
    auto button = std::make_unique<PowerupButton>();
    button->setSize(260, 150);

    // The size passed is 40 units more each way than the 260 by 150 button.
    const ControlFace face = addControlFace(button.get(), {300, 190});
    button->glowOverlay = face.glow;
    button->pressedImage = face.pressed;

    auto* icon = button->addChild<engine::Image>("PowerupImage", kPowerupSprite);
    icon->setAnchors({0, 0.5f}, {0, 0.5f});
    icon->setPivot({0, 0.5f});
    icon->setSize(110, 110);
    icon->setLocalPosition(16, 8);
    icon->setPreserveAspect(true);
    icon->setRaycastTarget(false);
    button->powerupImage = icon;

    // The zero is a placeholder until start calls refreshAmount.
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
    // The anchors already span the parent's full width, so the width here is 0 extra units and
    // only the height counts.
    caption->setSize(0, 36);
    caption->setLocalPosition(0, 6);
    caption->setFontSize(26);
    caption->setBold(true);
    return button;
}
