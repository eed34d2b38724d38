/*
 * Turns a continuous vertical scroll position into discrete pages. While a drag lasts, the view
 * owns the position and update() copies it into _position; at other times _position leads and
 * applyPosition() writes it to the view. Page changes by drag or button pass through goToPage(),
 * which only picks the target, and update() then covers the distance over the next frames.
 */
#include "goals/DailyGoalScrollRectSnap.h"

#include "engine/Time.h"
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

DailyGoalScrollRectSnap::DailyGoalScrollRectSnap(std::string name) : engine::Object(std::move(name)) {}

DailyGoalScrollRectSnap::~DailyGoalScrollRectSnap() = default;

// Dropping both connections before the pointer changes keeps a replaced view from calling in;
// onDestroy() passes null for the same purpose.
void DailyGoalScrollRectSnap::setScrollRect(engine::ScrollView* view) {
    _beginDrag.disconnect();
    _endDrag.disconnect();
    _scrollRect = view;
    _dragging = false;
    if (view == nullptr) return;
    _beginDrag = engine::ScopedConnection(view->BeginDragEvent,
                                          [this](const engine::PointerEventData& d) { onBeginDrag(d); });
    _endDrag = engine::ScopedConnection(view->EndDragEvent,
                                        [this](const engine::PointerEventData& d) { onEndDrag(d); });
    applyPosition();
}

void DailyGoalScrollRectSnap::onDestroy() {
    setScrollRect(nullptr);
}

// Raises the event even when the page number is unchanged, because listeners also depend on the
// page count.
void DailyGoalScrollRectSnap::setPages(int pages) {
    _pages = std::max(1, pages);
    _currentPage = _pages - 1;
    _position = pagePosition(_currentPage, _pages);
    _dragging = false;
    if (_scrollRect != nullptr) _scrollRect->stopMovement();
    applyPosition();
    PageChangedEvent.raise(_currentPage);
}

int DailyGoalScrollRectSnap::nearestPage(float position, int pages) {
    if (pages <= 1 || std::isnan(position)) return std::max(0, pages - 1);
    // With 4 pages, position 0.6 gives 1.8 and rounds to page 2.
    return static_cast<int>(std::lround(std::clamp(position, 0.0f, 1.0f) * static_cast<float>(pages - 1)));
}

void DailyGoalScrollRectSnap::goToPage(int page) {
    page = std::clamp(page, 0, _pages - 1);
    if (page == _currentPage) return;
    _currentPage = page;
    PageChangedEvent.raise(_currentPage);
}

void DailyGoalScrollRectSnap::incrementPage(int amount) {
    goToPage(_currentPage + amount);
}

void DailyGoalScrollRectSnap::endDrag(float position, int startPage, float speed) {
    int page = nearestPage(position, _pages);
    // Squaring tests both directions at once. With 4 pages, a drag from page 2 released at 0.7 is
    // still nearest to page 2, so speed 8 (64 > 25) turns to page 3. A step past either end is
    // clamped by goToPage().
    if (page == startPage && speed * speed > kFlickSpeed * kFlickSpeed) page += speed > 0 ? 1 : -1;
    _position = std::isnan(position) ? pagePosition(_currentPage, _pages) : std::clamp(position, 0.0f, 1.0f);
    goToPage(page);
}

void DailyGoalScrollRectSnap::onBeginDrag(const engine::PointerEventData& /*data*/) {
    if (_scrollRect == nullptr) return;
    _dragging = true;
    _dragStartPage = nearestPage(_scrollRect->verticalNormalizedPosition(), _pages);
}

void DailyGoalScrollRectSnap::onEndDrag(const engine::PointerEventData& /*data*/) {
    // setPages() during a drag clears _dragging, so the release that follows is ignored.
    if (_scrollRect == nullptr || !_dragging) return;
    _dragging = false;
    // The view's y runs up: content moving down has a negative velocity.
    const float speed = -_scrollRect->velocity().y;
    _scrollRect->stopMovement();
    endDrag(_scrollRect->verticalNormalizedPosition(), _dragStartPage, speed);
}

void DailyGoalScrollRectSnap::applyPosition() {
    if (_scrollRect != nullptr && !_dragging) _scrollRect->setVerticalNormalizedPosition(_position);
}

void DailyGoalScrollRectSnap::update() {
    if (_dragging) {
        if (_scrollRect != nullptr) _position = _scrollRect->verticalNormalizedPosition();
        return;
    }
    const float target = pagePosition(_currentPage, _pages);
    if (std::fabs(_position - target) < 0.001f) {
        if (_position != target) {
            _position = target;
            applyPosition();
        }
        return;
    }
    // A 1/60 s frame covers a sixth of the remaining distance; the cap stops frames longer than
    // 0.1 s from overshooting.
    _position += (target - _position) * std::min(1.0f, kSnapRate * static_cast<float>(time().deltaTime));
    applyPosition();
}
