/*
 * Turns pointer callbacks into button events, calling the Selectable handler first for all but
 * clicks, and collects the usable buttons below an object.
 */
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
    // Read before the base class handles the release, which may clear the press; a release without
    // a matching press raises nothing.
    const bool wasDown = isPressedBy(data.pointerId);
    Selectable::onPointerUp(data);
    if (wasDown && isInteractable()) PointerUpEvent.raise();
}

void Button::onPointerClick(PointerEventData& /*data*/) {
    click();
}

void Button::onPointerEnter(PointerEventData& data) {
    Selectable::onPointerEnter(data);
    // Enter and exit are raised even while the button is not interactable, unlike down, up and
    // click.
    PointerEnterEvent.raise();
}

void Button::onPointerExit(PointerEventData& data) {
    Selectable::onPointerExit(data);
    PointerExitEvent.raise();
}

}  // namespace engine

namespace engine {

namespace {
void collectInteractable(Object* root, std::vector<Button*>& out) {
    for (const auto& child : root->children()) {
        // Skips the whole subtree of an inactive or destroyed child.
        if (!child->activeInHierarchy() || child->isDestroyed()) continue;
        if (auto* button = dynamic_cast<Button*>(child.get())) {
            if (button->isInteractable()) out.push_back(button);
        }
        // Descends even below a button that was not interactable itself.
        collectInteractable(child.get(), out);
    }
}
}  // namespace

std::vector<Button*> interactableButtons(Object* root) {
    std::vector<Button*> out;
    if (root != nullptr) collectInteractable(root, out);
    return out;
}

}  // namespace engine
