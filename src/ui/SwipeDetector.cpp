/*
 * Compares where and when a drag ended with where and when it began, and raises at most one
 * direction event. Speed and distance are checked first, then the angle to the vertical and
 * horizontal axes.
 */
#include "ui/SwipeDetector.h"

#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace {

// Unsigned angle in degrees between two unit vectors.
float angleBetween(engine::Vec2 a, engine::Vec2 b) {
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float dot = std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f);
    return std::acos(dot) * 180.0f / 3.14159265358979f;
}

}  // namespace

SwipeDetector::SwipeDetector(std::string name) : engine::Object(std::move(name)) {}

bool SwipeDetector::handlesPointer(engine::PointerEventKind kind) const {
    return kind == engine::PointerEventKind::BEGIN_DRAG || kind == engine::PointerEventKind::DRAG ||
           kind == engine::PointerEventKind::END_DRAG;
}

void SwipeDetector::OnBeginDrag(engine::Vec2 pointerPosition) {
    if (!_swipingEnabled) return;
    mStartPosition = pointerPosition;
    mSwipeStartTime = static_cast<float>(time().time);
}

void SwipeDetector::OnEndDrag(engine::Vec2 pointerPosition) {
    if (!_swipingEnabled) return;
    const engine::Vec2 delta = pointerPosition - mStartPosition;
    const float distance = delta.magnitude();
    // 60 pixels in 0.05 s is 1200 pixels per second and passes; the same distance in 0.1 s does
    // not.
    const float elapsed = static_cast<float>(time().time) - mSwipeStartTime;
    // A drag that began and ended within one frame is as fast as a swipe gets.
    const bool fastEnough = elapsed <= 0 || distance / elapsed > mMinVelocity;
    // The distance test also rules out a zero length before the division below.
    if (!fastEnough || !(distance > mMinSwipeDist)) return;

    const engine::Vec2 direction = delta * (1.0f / distance);
    const float toUp = angleBetween(direction, {0, 1});
    const float toRight = angleBetween(direction, {1, 0});
    // The sectors do not meet: a swipe at 45 degrees is outside all four and raises nothing.
    if (toUp < mAngleRange) {
        onSwipeUp.raise();
    } else if (180.0f - toUp < mAngleRange) {
        onSwipeDown.raise();
    } else if (toRight < mAngleRange) {
        onSwipeLeft.raise();
    } else if (180.0f - toRight < mAngleRange) {
        onSwipeRight.raise();
    }
}
