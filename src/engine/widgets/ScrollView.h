#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/widgets/PointerHandler.h"

#include <string>

namespace engine {

// A draggable window onto a larger content object. The viewport is the ScrollView's own rect; the
// content is any descendant (usually a direct child) whose rect is moved inside it.
//
// Normalised position per axis: 0 shows the left/bottom edge of the content, 1 the right/top edge.
// Content smaller than the viewport counts as exactly viewport-sized (placed by its pivot).
class ScrollView : public Object, public PointerHandler {
public:
    enum class MovementType : int { UNRESTRICTED = 0, ELASTIC, CLAMPED };

    using OnBeginDrag = std::function<void(const PointerEventData&)>;
    using OnDrag = std::function<void(const PointerEventData&)>;
    using OnEndDrag = std::function<void(const PointerEventData&)>;
    using OnValueChanged = std::function<void(Vec2)>;

    explicit ScrollView(std::string name = "ScrollView");

    Object* content() const { return _content.get(); }
    void setContent(Object* content);

    bool horizontal() const { return _horizontal; }
    void setHorizontal(bool horizontal) { _horizontal = horizontal; }
    bool vertical() const { return _vertical; }
    void setVertical(bool vertical) { _vertical = vertical; }

    MovementType movementType() const { return _movementType; }
    void setMovementType(MovementType type) { _movementType = type; }
    // Seconds the elastic spring takes to pull overscrolled content back.
    float elasticity() const { return _elasticity; }
    void setElasticity(float seconds) { _elasticity = seconds < 0 ? 0 : seconds; }

    bool inertia() const { return _inertia; }
    void setInertia(bool inertia) { _inertia = inertia; }
    // Fraction of the velocity kept after one second of free movement (0..1).
    float decelerationRate() const { return _decelerationRate; }
    void setDecelerationRate(float rate);

    // Items outside the viewport neither draw nor take taps.
    bool clipsContent() const { return _clipsContent; }
    void setClipsContent(bool clips) { _clipsContent = clips; }

    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 position);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float value);

    // Content movement in viewport pixels per second.
    Vec2 velocity() const { return _velocity; }
    void setVelocity(Vec2 velocity) { _velocity = velocity; }
    void stopMovement() { _velocity = {}; }
    // A mouse wheel's notches: moves the content by that many viewport pixels on the axes it scrolls
    // (a vertical wheel turns a horizontal-only view, down going right), never past its edges.
    void scrollBy(Vec2 deltaInView);
    bool isDragging() const { return _dragging; }

    Vec2 viewportSize() const { return rectSize(); }
    // Size of the content's rect as seen in the viewport's frame.
    Vec2 contentSize() const;

    Event<const PointerEventData&> BeginDragEvent;
    Event<const PointerEventData&> DragEvent;
    Event<const PointerEventData&> EndDragEvent;
    Event<Vec2> ValueChangedEvent;

    bool handlesPointer(PointerEventKind kind) const override;
    void onInitializePotentialDrag(PointerEventData& data) override;
    void onBeginDrag(PointerEventData& data) override;
    void onDrag(PointerEventData& data) override;
    void onEndDrag(PointerEventData& data) override;

    void update() override;
    void onDisable() override;

private:
    struct Bounds {
        Vec2 min{};
        Vec2 max{};
        Vec2 size() const { return max - min; }
    };

    Bounds viewBounds() const;
    // Content bounds in the viewport's frame, grown to the viewport size where the content is smaller.
    Bounds contentBounds() const;
    Bounds rawContentBounds() const;
    // How far the content must move (viewport frame) to sit inside the bounds after moving by delta.
    Vec2 calculateOffset(Vec2 delta) const;
    void moveContent(Vec2 deltaInView);
    void setContentMin(Vec2 min);
    void notifyIfMoved();
    bool pointerToView(Vec2 world, Vec2& local) const;

    Ref<Object> _content;
    bool _horizontal = true;
    bool _vertical = true;
    MovementType _movementType = MovementType::ELASTIC;
    float _elasticity = 0.1f;
    bool _inertia = true;
    float _decelerationRate = 0.135f;
    bool _clipsContent = true;

    Vec2 _velocity{};
    bool _dragging = false;
    int _dragPointer = -1;
    Vec2 _pointerStartLocal{};
    Vec2 _contentStartMin{};
    Vec2 _prevContentMin{};
    bool _hasPrev = false;
    Vec2 _lastNotified{};
    bool _hasNotified = false;
};

}  // namespace engine
