/*
 * Turns drags on a scroll view, and page requests from code, into a target position that update()
 * then eases the view towards. The page table built by init() must exist before a drag can snap,
 * since the drag handlers do nothing while there are no screens. The drag handlers,
 * scrollToIndex() and update() share targetH, currentIndex and the LerpH flag that hands control
 * of the view to update().
 */
#include "ui/ScrollRectSnap.h"

#include "engine/Time.h"
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kCloseEnough = 0.0001f;
}

ScrollRectSnap::ScrollRectSnap(std::string name) : engine::Object(std::move(name)) {}

void ScrollRectSnap::start() {
    subscribeToEvents(true);
}

void ScrollRectSnap::onDestroy() {
    subscribeToEvents(false);
}

// Returning early without a scrollRect leaves the flag false, so a later call can still connect.
void ScrollRectSnap::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    if (subscribe) {
        if (scrollRect == nullptr) return;
        _beginDrag = engine::ScopedConnection(scrollRect->BeginDragEvent,
                                              [this](const engine::PointerEventData& d) { OnBeginDrag(d); });
        _drag = engine::ScopedConnection(scrollRect->DragEvent,
                                         [this](const engine::PointerEventData& d) { OnDrag(d); });
        _endDrag = engine::ScopedConnection(scrollRect->EndDragEvent,
                                            [this](const engine::PointerEventData& d) { OnEndDrag(d); });
    } else {
        _beginDrag.disconnect();
        _drag.disconnect();
        _endDrag.disconnect();
    }
    _subscribedToEvents = subscribe;
}

// Inverts the page spacing: with five pages a targetH of 0.5 gives lround(0.5 * 4) = 2. It reads
// the target, not where the view is now.
int ScrollRectSnap::closestIndex() const {
    return static_cast<int>(std::lround(targetH * static_cast<float>(screens - 1)));
}

void ScrollRectSnap::init(int pageCount, bool force) {
    if (_initialized && !force) return;
    currentIndex = 0;
    // Raised before screens and points are rebuilt, so a listener that reads them here sees the
    // previous table.
    IndexSelectedEvent.raise(0);
    screens = std::max(0, pageCount);
    points.clear();
    if (screens == 1) {
        stepSize = 0;
        points.push_back(0.0f);
    } else if (screens > 1) {
        // Five pages give a step of 0.25 and points 0, 0.25, 0.5, 0.75 and 1. A single page is
        // handled apart because it would divide by zero.
        stepSize = 1.0f / static_cast<float>(screens - 1);
        for (int i = 0; i < screens; ++i) points.push_back(static_cast<float>(i) * stepSize);
    } else {
        stepSize = 0;
    }
    _initialized = true;
}

void ScrollRectSnap::scrollToIndex(int index, bool instant) {
    if (screens <= 0) return;
    // Builds the table on first use when screens was set directly; once initialised this returns
    // at once. That first build also raises IndexSelectedEvent with 0.
    init(screens);
    // Callers compute pages from data; one past the end must not read outside the page list.
    index = std::clamp(index, 0, static_cast<int>(points.size()) - 1);
    currentIndex = index;
    targetH = points[static_cast<std::size_t>(index)];
    // An instant jump places the view here and raises no IndexSelectedEvent of its own.
    if (instant) {
        LerpH = false;
        if (scrollRect != nullptr) {
            scrollRect->stopMovement();
            scrollRect->setHorizontalNormalizedPosition(targetH);
        }
        return;
    }
    IndexSelectedEvent.raise(index);
    LerpH = true;
    if (scrollRect != nullptr) scrollRect->stopMovement();
}

// Only the sign of incrementBy counts: 3 goes one page forward, while 0 or less goes one page
// back.
void ScrollRectSnap::incrementIndex(int incrementBy, bool wrapAround) {
    if (screens <= 0) return;
    const int last = screens - 1;
    if (incrementBy <= 0) {
        if (currentIndex > 0) {
            scrollToIndex(currentIndex - 1);
        } else if (wrapAround) {
            scrollToIndex(last);
        }
    } else {
        if (currentIndex < last) {
            scrollToIndex(currentIndex + 1);
        } else if (wrapAround) {
            scrollToIndex(0);
        }
    }
}

int ScrollRectSnap::FindNearest(float f, const std::vector<float>& array) {
    int nearest = 0;
    float best = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const float distance = std::fabs(array[i] - f);
        if (i == 0 || distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

bool ScrollRectSnap::closeEnough(float a, float b) {
    return std::fabs(a - b) < kCloseEnough;
}

float ScrollRectSnap::position() const {
    return scrollRect != nullptr ? scrollRect->horizontalNormalizedPosition() : targetH;
}

// A flick adds a page only if the drag has not already changed the nearest page, otherwise one
// gesture could move two. For example, with five pages, a drag that began nearest page 2 and is
// released at 0.55 is still nearest page 2; a velocity of x = -800 then makes the target page 3.
// The cutoff uses the whole velocity vector, but the direction comes from x alone.
int ScrollRectSnap::releaseTarget() const {
    int target = FindNearest(position(), points);
    if (scrollRect != nullptr && target == dragStartNearest &&
        scrollRect->velocity().magnitude() > inertiaCutoffMagnitude) {
        const float vx = scrollRect->velocity().x;
        if (vx < 0) {
            target += 1;
        } else if (vx > 1) {
            target -= 1;
        }
        target = std::clamp(target, 0, std::max(0, screens - 1));
    }
    return target;
}

float ScrollRectSnap::getTargetH() const {
    if (points.empty()) return targetH;
    const int target = std::clamp(releaseTarget(), 0, static_cast<int>(points.size()) - 1);
    return points[static_cast<std::size_t>(target)];
}

void ScrollRectSnap::OnBeginDrag(const engine::PointerEventData& /*data*/) {
    DragStartedEvent.raise();
}

void ScrollRectSnap::OnDrag(const engine::PointerEventData& /*data*/) {
    if (screens <= 0) return;
    if (dragInit) {
        dragStartNearest = FindNearest(position(), points);
        dragInit = false;
    }
    // Stops a snap in progress, so that update() does not pull the view away from the finger.
    LerpH = false;
}

void ScrollRectSnap::OnEndDrag(const engine::PointerEventData& /*data*/) {
    if (screens <= 0) return;
    // Worked out before stopMovement() is called, because releaseTarget() reads the view's
    // velocity.
    const int target = std::clamp(releaseTarget(), 0, static_cast<int>(points.size()) - 1);
    const float pos = position();
    if (scrollRect != nullptr && scrollRect->horizontal() && snapInH && pos > -1 && pos < 2) {
        targetH = points[static_cast<std::size_t>(target)];
        currentIndex = closestIndex();
        LerpH = true;
        // The snap drives the view from here; leftover inertia would fight it.
        scrollRect->stopMovement();
        IndexSelectedEvent.raise(currentIndex);
    }
    // Re-armed even when no snap was started, so the next drag records its own starting page.
    dragInit = true;
}

void ScrollRectSnap::update() {
    if (!LerpH || scrollRect == nullptr) return;
    // The fraction of the remaining gap to cover this frame: speed 10 at 1/60 s gives about 0.17.
    // The clamp stops a long frame, such as 0.2 s giving 2, from overshooting the page.
    const float t = std::clamp(snapSpeed * static_cast<float>(time().deltaTime), 0.0f, 1.0f);
    const float pos = engine::lerp(scrollRect->horizontalNormalizedPosition(), targetH, t);
    // Covering a fraction of the gap each frame only approaches the target, so the last sliver is
    // closed by setting the exact value and ending the snap.
    if (std::fabs(pos - targetH) < kCloseEnough) {
        scrollRect->setHorizontalNormalizedPosition(targetH);
        LerpH = false;
        currentIndex = closestIndex();
        return;
    }
    scrollRect->setHorizontalNormalizedPosition(pos);
}
