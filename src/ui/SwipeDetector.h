#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/widgets/PointerHandler.h"

#include <string>

// Turns a quick drag into a swipe in one of four directions. The horizontal events are named after
// the way the screen content should go, so a rightward finger raises onSwipeLeft; bind accordingly.
class SwipeDetector : public engine::Object, public engine::PointerHandler {
public:
    static constexpr float mAngleRange = 30.0f;     // degrees either side of an axis
    static constexpr float mMinSwipeDist = 20.0f;   // pixels
    static constexpr float mMinVelocity = 1000.0f;  // pixels per second

    explicit SwipeDetector(std::string name = "SwipeDetector");

    bool swipingEnabled() const { return _swipingEnabled; }
    void setSwipingEnabled(bool enabled) { _swipingEnabled = enabled; }

    engine::Event<> onSwipeUp;
    engine::Event<> onSwipeDown;
    engine::Event<> onSwipeLeft;
    engine::Event<> onSwipeRight;

    // Pointer positions in canvas pixels; times are the world's game time.
    void OnBeginDrag(engine::Vec2 pointerPosition);
    void OnEndDrag(engine::Vec2 pointerPosition);

    bool handlesPointer(engine::PointerEventKind kind) const override;
    void onBeginDrag(engine::PointerEventData& data) override { OnBeginDrag(data.position); }
    void onEndDrag(engine::PointerEventData& data) override { OnEndDrag(data.position); }

private:
    engine::Vec2 mStartPosition{};
    float mSwipeStartTime = 0;
    bool _swipingEnabled = true;
};
