#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/widgets/PointerHandler.h"

#include <set>
#include <string>

namespace engine {

// Shared pointer bookkeeping of the tappable widgets: interactable flag, hover/press per pointer and
// the visual state the renderer tints by.
class Selectable : public Object, public PointerHandler {
public:
    enum class VisualState : int { NORMAL = 0, HIGHLIGHTED, PRESSED, DISABLED };

    using OnVisualStateChanged = std::function<void(VisualState)>;

    explicit Selectable(std::string name);

    bool interactable() const { return _interactable; }
    void setInteractable(bool interactable);
    // The own flag combined with the canvas groups above and the object being active.
    bool isInteractable() const;

    VisualState visualState() const { return _visualState; }
    bool isPointerInside() const { return !_hoveringPointers.empty(); }
    bool isPointerDown() const { return !_pressingPointers.empty(); }

    Event<VisualState> VisualStateChangedEvent;

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointerDown(PointerEventData& data) override;
    void onPointerUp(PointerEventData& data) override;
    void onPointerEnter(PointerEventData& data) override;
    void onPointerExit(PointerEventData& data) override;

    // Selection by the EventSystem (a focused input field, an open dropdown).
    virtual void onSelect() {}
    virtual void onDeselect() {}

    void update() override;
    void onDisable() override;

protected:
    bool isPressedBy(int pointerId) const { return _pressingPointers.count(pointerId) != 0; }
    // Recomputes the visual state and announces a change.
    void refreshVisualState();

private:
    bool _interactable = true;
    VisualState _visualState = VisualState::NORMAL;
    std::set<int> _hoveringPointers;
    std::set<int> _pressingPointers;
};

const char* toString(Selectable::VisualState state);

}  // namespace engine
