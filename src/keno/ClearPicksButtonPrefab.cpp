/*
 * Builds the clear button and keeps the pressed image of the shared control face, which
 * setSelected later fades in and out.
 */
#include "keno/ClearPicksButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<ClearPicksButton> ClearPicksButton::createPrefab() {
    auto button = std::make_unique<ClearPicksButton>();
    button->setSize(260, 100);

    button->pressedImage = addControlFace(button.get()).pressed;
    addControlCaption(button.get(), "CLEAR");
    return button;
}
