#pragma once

#include "engine/Input.h"
#include "engine/Ref.h"
#include "engine/widgets/PointerHandler.h"

#include <map>
#include <vector>

namespace engine {

class InputField;
class World;

// Turns the World's raw pointer samples into pointer events on scene objects. Installs itself as the
// World's input router; it must not outlive the World. One per World.
//
// Raycast: the topmost object in DrawOrder whose isRaycastTarget() is true, whose rect holds the point,
// whose canvas chain is enabled, whose canvas groups block raycasts and which no clipping scroll view
// cuts away. Events then go to the nearest handler from the hit upwards. Each pointer id is tracked on
// its own.
class EventSystem {
public:
    explicit EventSystem(World& world);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The EventSystem bound to a World, or null.
    static EventSystem* of(const World* world);

    World& world() const { return _world; }

    // Topmost raycast target under a canvas point, or null.
    Object* raycast(Vec2 position) const;
    // Every raycast target under the point, topmost first.
    std::vector<Object*> raycastAll(Vec2 position) const;
    // The nearest object from `from` upwards (itself included) that handles the kind, or null.
    static Object* findHandler(Object* from, PointerEventKind kind);

    // The object with selection focus (an input field being edited, an open dropdown).
    Object* selected() const { return _selected.get(); }
    // Calls onDeselect on the previous Selectable and onSelect on the new one.
    void setSelected(Object* object);
    InputField* focusedInputField() const;

    // Whether a pointer stays over what it hovered after it lifts (a mouse does; a finger does not).
    bool hoverAfterRelease() const { return _hoverAfterRelease; }
    void setHoverAfterRelease(bool keep) { _hoverAfterRelease = keep; }

    bool isPointerDown(int pointerId) const;
    bool isDragging(int pointerId) const;
    // The object hovered by a pointer, or null.
    Object* hovered(int pointerId) const;

    // Releases every press (no clicks), ends drags and clears hover, e.g. when the app pauses.
    void cancelAll();

    // The router body: processes samples in order.
    void process(const std::vector<PointerSample>& samples);

private:
    struct PointerState {
        PointerEventData data;
        bool down = false;
        bool eligibleForClick = false;
        Ref<Object> hit;
        Ref<Object> pressTarget;
        Ref<Object> pressHandler;
        Ref<Object> dragHandler;
        std::vector<Ref<Object>> hovered;
    };

    void handleDown(PointerState& state, Vec2 position);
    void handleMove(PointerState& state, Vec2 position);
    void handleUp(PointerState& state, Vec2 position, bool cancelled);
    void updateHover(PointerState& state, Object* hit);
    void exitAll(PointerState& state);
    void fillData(PointerState& state);
    bool raycastable(Object* object, Vec2 position) const;

    World& _world;
    std::map<int, PointerState> _pointers;
    Ref<Object> _selected;
    bool _hoverAfterRelease = true;
    bool _processing = false;
    bool _cancelPending = false;
};

}  // namespace engine
