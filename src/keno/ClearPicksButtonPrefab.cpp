#include "keno/ClearPicksButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<ClearPicksButton> ClearPicksButton::createPrefab() {
    auto button = std::make_unique<ClearPicksButton>();
    button->setSize(260, 100);

    auto* face = button->addChild<engine::Image>("ButtonImage", "art/keno/control_button.svg");
    face->stretchToParent();

    auto* pressed = button->addChild<engine::Image>("PressedImage", "art/keno/control_button_pressed.svg");
    pressed->stretchToParent();
    pressed->setRaycastTarget(false);
    pressed->setAlpha(0);
    button->pressedImage = pressed;

    auto* caption = button->addChild<engine::Label>("Text", "CLEAR");
    caption->stretchToParent();
    caption->setFontSize(40);
    caption->setBold(true);
    caption->setWrap(false);
    return button;
}
