/*
 * Scrolls by changing the content object's local position, while the arithmetic is done in the
 * viewport's own frame. Bounds are measured afresh from the transforms on each query, so a move is
 * the difference between the wanted and the measured minimum corner. A drag places the content
 * straight from the pointer, and update() derives a velocity from that motion. After the release
 * update() spends this velocity on coasting or on the spring back from an edge. Moves end in
 * notifyIfMoved(), which compares normalised positions to decide whether listeners hear of them.
 */
#include "engine/widgets/ScrollView.h"

#include "engine/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Movements and offsets below this (viewport pixels) are float noise from the transform round trip.
constexpr float kEpsilon = 1e-3f;

// Returns a reference so that the per-axis loops can write a component by index; the const
// overload gives a copy.
float& axis(Vec2& v, int i) {
    return i == 0 ? v.x : v.y;
}
float axis(const Vec2& v, int i) {
    return i == 0 ? v.x : v.y;
}

// Critically damped spring towards target, the usual game-engine smooth damp.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Elasticity may be set to 0, and this floor keeps the division below finite.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // The step went past the target, so land on it and stop instead of swinging back.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = 0;
    }
    return output;
}

// Overscroll shown while dragging past an edge: grows ever slower, never beyond the viewport size.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    // In a 200 pixel view, a pull of 100 shows about 43 pixels and a pull of 1000 about 147.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

}  // namespace

ScrollView::ScrollView(std::string name) : Object(std::move(name)) {}

// Null leaves the view without content. Velocity and the previous sample belong to the old content
// and are dropped. The new position is recorded as already announced, so swapping content raises
// no event.
void ScrollView::setContent(Object* content) {
    _content = content != nullptr ? content->ref() : Ref<Object>();
    _velocity = {};
    _hasPrev = false;
    _lastNotified = normalizedPosition();
    _hasNotified = true;
}

void ScrollView::setDecelerationRate(float rate) {
    // std::clamp would let a NaN through, hence the separate test.
    _decelerationRate = std::isnan(rate) ? 0.0f : std::clamp(rate, 0.0f, 1.0f);
}

ScrollView::Bounds ScrollView::viewBounds() const {
    const Vec2 mn = rectMin();
    return {mn, mn + rectSize()};
}

// Takes the box around the four transformed corners, so rotated content counts with its enclosing
// upright rectangle. Without content the result is an empty box at the viewport's minimum corner.
ScrollView::Bounds ScrollView::rawContentBounds() const {
    const Object* content = _content.get();
    if (content == nullptr) {
        const Bounds view = viewBounds();
        return {view.min, view.min};
    }
    const Affine toView = localToWorld().inverse() * content->localToWorld();
    const Vec2 mn = content->rectMin();
    const Vec2 s = content->rectSize();
    const Vec2 corners[4] = {mn, {mn.x + s.x, mn.y}, {mn.x, mn.y + s.y}, mn + s};
    Bounds b{toView.apply(corners[0]), toView.apply(corners[0])};
    for (const Vec2& c : corners) {
        const Vec2 p = toView.apply(c);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

ScrollView::Bounds ScrollView::contentBounds() const {
    Bounds b = rawContentBounds();
    const Object* content = _content.get();
    if (content == nullptr) return b;
    const Vec2 view = viewBounds().size();
    const Vec2 pivot = content->pivot();
    for (int i = 0; i < 2; ++i) {
        const float excess = axis(view, i) - axis(b.size(), i);
        if (excess > 0) {
            // Grow away from the pivot: content pinned at its top stays at the top of the viewport.
            axis(b.min, i) -= excess * axis(pivot, i);
            axis(b.max, i) += excess * (1 - axis(pivot, i));
        }
    }
    return b;
}

Vec2 ScrollView::contentSize() const {
    return rawContentBounds().size();
}

// An all-zero result means nothing to correct, which is also the answer for unrestricted movement
// and for a disabled axis. One edge per axis is enough, since contentBounds() is at least as large
// as the view and cannot leave a gap at both ends.
Vec2 ScrollView::calculateOffset(Vec2 delta) const {
    Vec2 offset{};
    if (_movementType == MovementType::UNRESTRICTED || !_content) return offset;
    const Bounds view = viewBounds();
    const Bounds content = contentBounds();
    const bool enabled[2] = {_horizontal, _vertical};
    for (int i = 0; i < 2; ++i) {
        if (!enabled[i]) continue;
        const float mn = axis(content.min, i) + axis(delta, i);
        const float mx = axis(content.max, i) + axis(delta, i);
        // With a view of 0..100 and content of -50..150, a delta of 60 puts the minimum at 10, so
        // the offset is -10. The tolerance matters because update() takes any nonzero offset for
        // overscroll.
        if (mn > axis(view.min, i) + kEpsilon) {
            axis(offset, i) = axis(view.min, i) - mn;
        } else if (mx < axis(view.max, i) - kEpsilon) {
            axis(offset, i) = axis(view.max, i) - mx;
        }
    }
    return offset;
}

void ScrollView::moveContent(Vec2 deltaInView) {
    Object* content = _content.get();
    if (content == nullptr || (std::fabs(deltaInView.x) < 1e-6f && std::fabs(deltaInView.y) < 1e-6f)) return;
    Vec2 local = deltaInView;
    if (Object* parent = content->parent(); parent != this && parent != nullptr) {
        // The content may sit under a scaled or rotated holder: express the move in its parent's frame.
        Affine parentToView = localToWorld().inverse() * parent->localToWorld();
        // The delta is a direction and not a point, so the translation must not be applied to it.
        parentToView.tx = 0;
        parentToView.ty = 0;
        // A holder scaled to zero has no inverse, and the move is dropped.
        if (!parentToView.invertible()) return;
        local = parentToView.inverse().apply(deltaInView);
    }
    const Vec3 p = content->localPosition();
    content->setLocalPosition({p.x + local.x, p.y + local.y, p.z});
}

// Expects a corner measured like rawContentBounds().min; one from contentBounds() would be off for
// content smaller than the view. Movement on a disabled axis is discarded here.
void ScrollView::setContentMin(Vec2 min) {
    Vec2 delta = min - rawContentBounds().min;
    if (!_horizontal) delta.x = 0;
    if (!_vertical) delta.y = 0;
    moveContent(delta);
    notifyIfMoved();
}

Vec2 ScrollView::normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollView::setNormalizedPosition(Vec2 position) {
    setHorizontalNormalizedPosition(position.x);
    setVerticalNormalizedPosition(position.y);
}

namespace {
// A view of 0..100 over content of -50..250 hides 200, giving 50 / 200 = 0.25. Overscroll yields
// values outside 0..1. With nothing hidden the division is avoided, and the result is 1 only if
// the content sits below the view's minimum.
float normalizedOnAxis(float viewMin, float viewSize, float contentMin, float contentSize) {
    const float hidden = contentSize - viewSize;
    if (hidden <= kEpsilon) return viewMin > contentMin + kEpsilon ? 1.0f : 0.0f;
    return (viewMin - contentMin) / hidden;
}
}  // namespace

float ScrollView::horizontalNormalizedPosition() const {
    if (!_content) return 0;
    const Bounds view = viewBounds();
    const Bounds content = contentBounds();
    return normalizedOnAxis(view.min.x, view.size().x, content.min.x, content.size().x);
}

float ScrollView::verticalNormalizedPosition() const {
    if (!_content) return 0;
    const Bounds view = viewBounds();
    const Bounds content = contentBounds();
    return normalizedOnAxis(view.min.y, view.size().y, content.min.y, content.size().y);
}

void ScrollView::scrollBy(Vec2 deltaInView) {
    // onDrag() recomputes the position from its own start values, so a wheel step during a drag
    // would be overwritten.
    if (!_content || _dragging) return;
    Vec2 delta = deltaInView;
    // Wheel down (content up) reads as "onwards": in a sideways list that is to the right.
    if (_horizontal && !_vertical && delta.x == 0) delta = {-delta.y, 0};
    if (!_horizontal) delta.x = 0;
    if (!_vertical) delta.y = 0;
    stopMovement();
    // The offset trims the step at the edge: with 15 pixels left, a delta of 40 gets an offset of
    // -25 and moves 15.
    moveContent(delta + calculateOffset(delta));
    notifyIfMoved();
}

// Inverts normalizedOnAxis(): with 200 hidden and the view starting at 0, a value of 0.25 puts the
// content's minimum at -50. The value is not clamped, a running velocity is kept, and the move
// happens even if the axis is disabled for scrolling.
void ScrollView::setHorizontalNormalizedPosition(float value) {
    if (!_content || std::isnan(value)) return;
    const Bounds view = viewBounds();
    const Bounds content = contentBounds();
    const float hidden = content.size().x - view.size().x;
    const float targetMin = view.min.x - value * hidden;
    moveContent({targetMin - content.min.x, 0});
    notifyIfMoved();
}

void ScrollView::setVerticalNormalizedPosition(float value) {
    if (!_content || std::isnan(value)) return;
    const Bounds view = viewBounds();
    const Bounds content = contentBounds();
    const float hidden = content.size().y - view.size().y;
    // A value of 1 lines up the top edges, a value of 0 the bottom ones.
    const float targetMin = view.min.y - value * hidden;
    moveContent({0, targetMin - content.min.y});
    notifyIfMoved();
}

void ScrollView::notifyIfMoved() {
    const Vec2 now = normalizedPosition();
    // Without an earlier baseline there is nothing to compare with, so the first call just records
    // one.
    if (!_hasNotified) {
        _lastNotified = now;
        _hasNotified = true;
        return;
    }
    if (std::fabs(now.x - _lastNotified.x) < 1e-6f && std::fabs(now.y - _lastNotified.y) < 1e-6f) return;
    // Stored before raising, so a listener that moves the content again is compared with the value
    // it was just given.
    _lastNotified = now;
    ValueChangedEvent.raise(now);
}

bool ScrollView::pointerToView(Vec2 world, Vec2& local) const {
    return worldToLocal(world, local);
}

// Presses and clicks are not claimed. A drag that begins on a Selectable inside the content climbs
// to this view, because that type refuses the drag kinds.
bool ScrollView::handlesPointer(PointerEventKind kind) const {
    return kind == PointerEventKind::BEGIN_DRAG || kind == PointerEventKind::DRAG ||
           kind == PointerEventKind::END_DRAG;
}

void ScrollView::onInitializePotentialDrag(PointerEventData& /*data*/) {
    // A finger landing on a flinging list stops it, as on every phone.
    if (!_dragging) _velocity = {};
}

void ScrollView::onBeginDrag(PointerEventData& data) {
    // The first pointer owns the drag; a second one is ignored until it ends.
    if (_dragging || !_content) return;
    Vec2 local;
    if (!pointerToView(data.position, local)) return;
    _dragging = true;
    _dragPointer = data.pointerId;
    _pointerStartLocal = local;
    _contentStartMin = rawContentBounds().min;
    BeginDragEvent.raise(data);
}

void ScrollView::onDrag(PointerEventData& data) {
    if (!_dragging || data.pointerId != _dragPointer) return;
    Vec2 local;
    if (!pointerToView(data.position, local)) return;
    // Measured from where the drag began instead of adding up deltas, so rounding does not build
    // up and a returning finger finds the content where it was.
    Vec2 position = _contentStartMin + (local - _pointerStartLocal);
    const Vec2 offset = calculateOffset(position - rawContentBounds().min);
    position = position + offset;
    if (_movementType == MovementType::ELASTIC) {
        const Vec2 view = viewBounds().size();
        for (int i = 0; i < 2; ++i) {
            // The position was just put back on the edge; this restores a softened part of the
            // pull. An offset of -100 in a 200 pixel view subtracts about -43, showing the content
            // 43 pixels past the edge.
            if (axis(offset, i) != 0) axis(position, i) -= rubberDelta(axis(offset, i), axis(view, i));
        }
    }
    setContentMin(position);
    DragEvent.raise(data);
}

void ScrollView::onEndDrag(PointerEventData& data) {
    if (!_dragging || data.pointerId != _dragPointer) return;
    // Cleared before the event, so a listener may already call scrollBy().
    _dragging = false;
    _dragPointer = -1;
    // Listeners (a page snapper) read the release velocity even when the view itself will not coast.
    EndDragEvent.raise(data);
    if (!_inertia) _velocity = {};
}

// Ends a drag without raising EndDragEvent, and forgets the motion so that the view does not coast
// when enabled again.
void ScrollView::onDisable() {
    _dragging = false;
    _dragPointer = -1;
    _velocity = {};
    _hasPrev = false;
}

void ScrollView::update() {
    if (!_content) return;
    const float dt = static_cast<float>(time().deltaTime);
    // No time has passed, so velocity cannot be measured (it divides by dt), but moves made by
    // other code are still announced.
    if (dt <= 0) {
        notifyIfMoved();
        return;
    }
    const Vec2 offset = calculateOffset({0, 0});
    const bool moving = std::fabs(_velocity.x) > 0 || std::fabs(_velocity.y) > 0;
    if (!_dragging && (offset.x != 0 || offset.y != 0 || moving)) {
        Vec2 position = rawContentBounds().min;
        const bool enabled[2] = {_horizontal, _vertical};
        for (int i = 0; i < 2; ++i) {
            if (!enabled[i]) {
                axis(_velocity, i) = 0;
                continue;
            }
            // An overscrolled axis is handed to the spring, which starts from the current fling
            // speed and works even with inertia off.
            if (_movementType == MovementType::ELASTIC && axis(offset, i) != 0) {
                float speed = axis(_velocity, i);
                const float current = axis(position, i);
                const float target = current + axis(offset, i);
                axis(position, i) = smoothDamp(current, target, speed, _elasticity, dt);
                if (std::fabs(speed) < 1) {
                    speed = 0;
                    // Without this the spring crawls through its last sub-pixel for seconds.
                    if (std::fabs(target - axis(position, i)) < 0.5f) axis(position, i) = target;
                }
                axis(_velocity, i) = speed;
            } else if (_inertia) {
                // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a
                // speed of 1000 is about 135 after one second, however many frames that took.
                axis(_velocity, i) *= std::pow(_decelerationRate, dt);
                if (std::fabs(axis(_velocity, i)) < 1) axis(_velocity, i) = 0;
                axis(position, i) += axis(_velocity, i) * dt;
            } else {
                axis(_velocity, i) = 0;
            }
        }
        if (_movementType == MovementType::CLAMPED) {
            // Clamped content is checked after the step, so it is put back on the edge before it
            // is ever placed beyond it.
            const Vec2 clampOffset = calculateOffset(position - rawContentBounds().min);
            position = position + clampOffset;
            // Hitting the edge ends the fling on that axis.
            if (clampOffset.x != 0) _velocity.x = 0;
            if (clampOffset.y != 0) _velocity.y = 0;
        }
        setContentMin(position);
    }
    const Vec2 now = rawContentBounds().min;
    if (_dragging && _hasPrev) {
        const Vec2 measured = (now - _prevContentMin) * (1.0f / dt);
        // Smooths out jittery samples: with dt 0.02 the blend is 0.2, so a jump from 0 to 500
        // reads as 100 at first. A finger held still brings the velocity down, so pausing before
        // the release weakens the fling. The cap stops long frames from overshooting.
        const float blend = std::min(1.0f, dt * 10.0f);
        _velocity = {lerp(_velocity.x, measured.x, blend), lerp(_velocity.y, measured.y, blend)};
    }
    // Recorded outside drags too, so the first frame of a drag already has a position to measure
    // from.
    _prevContentMin = now;
    _hasPrev = true;
    notifyIfMoved();
}

}  // namespace engine
