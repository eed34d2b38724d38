#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/widgets/PointerHandler.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class ScrollView;
}

// Snaps a horizontal scroll view to equally spaced pages: a slow drag settles on the nearest page, a
// flick moves one page on, and code can page forwards and backwards.
class ScrollRectSnap : public engine::Object {
public:
    using OnIndexSelected = std::function<void(int index)>;
    using OnDragStarted = std::function<void()>;

    explicit ScrollRectSnap(std::string name = "ScrollRectSnap");

    engine::Event<int> IndexSelectedEvent;
    engine::Event<> DragStartedEvent;

    int currentIndex = 0;
    // Normalised horizontal position of each page.
    std::vector<float> points{0.0f};
    int screens = 0;
    // How fast the view closes in on a page, per second (design data).
    float snapSpeed = 10;
    // Release speed, in viewport pixels per second, above which a drag counts as a flick (design data).
    float inertiaCutoffMagnitude = 500;
    float stepSize = 0;
    // Snapping in progress.
    bool LerpH = false;
    float targetH = 0;
    bool snapInH = true;
    // True until the first drag event after a release has recorded dragStartNearest.
    bool dragInit = true;
    int dragStartNearest = 0;
    // The view this snaps; its drag events are followed from start() on.
    engine::ScrollView* scrollRect = nullptr;

    int closestIndex() const;
    void init(int screens, bool force = false);
    void scrollToIndex(int index, bool instant = false);
    void incrementIndex(int incrementBy = 1, bool wrapAround = false);
    // Where a release now would snap to, without moving anything.
    float getTargetH() const;
    // Index of the point nearest to f (the first on ties); 0 for no points.
    static int FindNearest(float f, const std::vector<float>& array);
    static bool closeEnough(float a, float b);

    void OnBeginDrag(const engine::PointerEventData& data);
    void OnDrag(const engine::PointerEventData& data);
    void OnEndDrag(const engine::PointerEventData& data);

    bool initialized() const { return _initialized; }

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // The page a release at the current position and velocity goes to.
    int releaseTarget() const;
    float position() const;
    void subscribeToEvents(bool subscribe);

    bool _initialized = false;
    bool _subscribedToEvents = false;
    engine::ScopedConnection _beginDrag;
    engine::ScopedConnection _drag;
    engine::ScopedConnection _endDrag;
};
