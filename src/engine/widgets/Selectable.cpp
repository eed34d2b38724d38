/*
 * Keeps the ids of hovering and pressing pointers in two sets and derives one visual state from
 * them and the interactable check. The pointer handlers edit a set and then call
 * refreshVisualState(), which raises the event only on a change.
 */
#include "engine/widgets/Selectable.h"

#include "engine/widgets/CanvasGroup.h"

namespace engine {

Selectable::Selectable(std::string name) : Object(std::move(name)) {}

void Selectable::setInteractable(bool interactable) {
    _interactable = interactable;
    refreshVisualState();
}

bool Selectable::isInteractable() const {
    return _interactable && activeInHierarchy() && !isDestroyed() && effectiveInteractable(this);
}

bool Selectable::handlesPointer(PointerEventKind kind) const {
    switch (kind) {
        case PointerEventKind::DOWN:
        case PointerEventKind::UP:
        case PointerEventKind::CLICK:
        case PointerEventKind::ENTER:
        case PointerEventKind::EXIT: return true;
        default: return false;
    }
}

void Selectable::onPointerDown(PointerEventData& data) {
    // A press that lands while not interactable is not remembered, so enabling the widget under a
    // held finger does not show it as pressed.
    if (isInteractable()) _pressingPointers.insert(data.pointerId);
    refreshVisualState();
}

void Selectable::onPointerUp(PointerEventData& data) {
    _pressingPointers.erase(data.pointerId);
    refreshVisualState();
}

void Selectable::onPointerEnter(PointerEventData& data) {
    _hoveringPointers.insert(data.pointerId);
    refreshVisualState();
}

void Selectable::onPointerExit(PointerEventData& data) {
    _hoveringPointers.erase(data.pointerId);
    refreshVisualState();
}

void Selectable::update() {
    // A canvas group or parent can change the outcome of isInteractable() without calling this
    // object, so it is checked again here.
    refreshVisualState();
}

void Selectable::onDisable() {
    // Otherwise a widget disabled under a finger could come back looking pressed.
    _hoveringPointers.clear();
    _pressingPointers.clear();
    refreshVisualState();
}

void Selectable::refreshVisualState() {
    VisualState next = VisualState::NORMAL;
    if (!isInteractable()) {
        next = VisualState::DISABLED;
    } else if (isPointerDown() && isPointerInside()) {
        // Sliding off while holding falls back to NORMAL, and sliding back on restores PRESSED.
        next = VisualState::PRESSED;
    } else if (isPointerInside()) {
        next = VisualState::HIGHLIGHTED;
    }
    if (next == _visualState) return;
    // Stored first, so listeners that read visualState() see the new value.
    _visualState = next;
    VisualStateChangedEvent.raise(next);
}

const char* toString(Selectable::VisualState state) {
    switch (state) {
        case Selectable::VisualState::NORMAL: return "NORMAL";
        case Selectable::VisualState::HIGHLIGHTED: return "HIGHLIGHTED";
        case Selectable::VisualState::PRESSED: return "PRESSED";
        case Selectable::VisualState::DISABLED: return "DISABLED";
    }
    return "UNKNOWN";
}

}  // namespace engine
