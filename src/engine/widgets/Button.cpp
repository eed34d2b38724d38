#include "engine/widgets/Button.h"

namespace engine {

Button::Button(std::string name) : Selectable(std::move(name)) {}

void Button::click() {
    if (isInteractable()) ClickedEvent.raise();
}

void Button::onPointerDown(PointerEventData& data) {
    Selectable::onPointerDown(data);
    if (isInteractable()) PointerDownEvent.raise();
}

void Button::onPointerUp(PointerEventData& data) {
    const bool wasDown = isPressedBy(data.pointerId);
    Selectable::onPointerUp(data);
    if (wasDown && isInteractable()) PointerUpEvent.raise();
}

void Button::onPointerClick(PointerEventData& /*data*/) {
    click();
}

void Button::onPointerEnter(PointerEventData& data) {
    Selectable::onPointerEnter(data);
    PointerEnterEvent.raise();
}

void Button::onPointerExit(PointerEventData& data) {
    Selectable::onPointerExit(data);
    PointerExitEvent.raise();
}

}  // namespace engine
