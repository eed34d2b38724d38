/*
 * Builds the button with its face pictures and caption; the caller owns the result and still has
 * to set notif if it wants the bubble.
 */
#include "keno/MaxBetButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<MaxBetButton> MaxBetButton::createPrefab() {
    auto button = std::make_unique<MaxBetButton>();
    button->setSize(260, 100);

    const ControlFace face = addControlFace(button.get(), {300, 140});
    button->glowOverlay = face.glow;
    button->pressedImage = face.pressed;
    addControlCaption(button.get(), "MAX BET");
    return button;
}
