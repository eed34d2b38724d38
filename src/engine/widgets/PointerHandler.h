#pragma once

#include "engine/Math.h"

namespace engine {

class Object;

enum class PointerEventKind : int { NONE = 0, DOWN, UP, CLICK, ENTER, EXIT, BEGIN_DRAG, DRAG, END_DRAG };

const char* toString(PointerEventKind kind);

// What the EventSystem knows about one pointer when it calls a handler. The object pointers are valid
// for the duration of the call only; keep a Ref if you need one later.
struct PointerEventData {
    int pointerId = 0;
    Vec2 position{};
    Vec2 pressPosition{};
    // Movement since the previous sample of this pointer.
    Vec2 delta{};
    // True once the press has moved past the drag threshold and a drag handler took it.
    bool dragging = false;
    // The handler that received the pointer-down (null once a drag took the press over).
    Object* pressed = nullptr;
    // The raycast hit under the press position at the time of the press.
    Object* pressTarget = nullptr;
    // The handler receiving the drag, when there is one.
    Object* dragTarget = nullptr;
    // The topmost raycast target under the pointer now.
    Object* hit = nullptr;
    // World time (seconds) of the press.
    double pressTime = 0;
};

// Mix-in for scene objects that react to the pointer. The EventSystem sends each kind of event to the
// nearest object, from the raycast hit upwards (hit included), whose handlesPointer(kind) is true.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    virtual bool handlesPointer(PointerEventKind kind) const = 0;

    virtual void onPointerDown(PointerEventData& /*data*/) {}
    virtual void onPointerUp(PointerEventData& /*data*/) {}
    virtual void onPointerClick(PointerEventData& /*data*/) {}
    virtual void onPointerEnter(PointerEventData& /*data*/) {}
    virtual void onPointerExit(PointerEventData& /*data*/) {}
    // Sent at the press to the object that would take a drag from it (so a fling can stop at a touch).
    virtual void onInitializePotentialDrag(PointerEventData& /*data*/) {}
    virtual void onBeginDrag(PointerEventData& /*data*/) {}
    virtual void onDrag(PointerEventData& /*data*/) {}
    virtual void onEndDrag(PointerEventData& /*data*/) {}
};

}  // namespace engine
