#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/widgets/PointerHandler.h"

namespace engine {
class ScrollView;
}

// The goals screen's page control: page i of p sits at scroll position i / (p − 1), the top page
// (p − 1) first. The position eases towards the page's at 10 × frame time until within 0.001. With a
// scroll view attached, the player drags the pages: a release settles on the nearest page, and a
// quick flick that would stay on the starting page turns one page on.
class DailyGoalScrollRectSnap : public engine::Object {
public:
    static constexpr float kSnapRate = 10;
    // Release speed (canvas units per second) above which a drag counts as a flick.
    static constexpr float kFlickSpeed = 5;

    explicit DailyGoalScrollRectSnap(std::string name = "DailyGoalScrollRectSnap");
    ~DailyGoalScrollRectSnap() override;

    using OnPageChanged = std::function<void(int page)>;
    engine::Event<int> PageChangedEvent;

    // The view whose vertical position this drives and whose drags it follows.
    void setScrollRect(engine::ScrollView* view);
    engine::ScrollView* scrollRect() const { return _scrollRect; }

    // Resets to `pages` pages and the top page, at once.
    void setPages(int pages);
    int pages() const { return _pages; }
    int currentPage() const { return _currentPage; }
    float position() const { return _position; }
    bool dragging() const { return _dragging; }
    static float pagePosition(int page, int pages) {
        return pages <= 1 ? 1.0f : static_cast<float>(page) / (pages - 1);
    }
    // The page nearest to a scroll position.
    static int nearestPage(float position, int pages);
    // Moves by `amount` pages, clamped to the pages there are.
    void incrementPage(int amount);
    void goToPage(int page);
    // End of a drag at `position` that began on `startPage`, released at `speed` (signed: > 0 the
    // content moved down, towards the top pages).
    void endDrag(float position, int startPage, float speed);

    void update() override;
    void onDestroy() override;

private:
    void onBeginDrag(const engine::PointerEventData& data);
    void onEndDrag(const engine::PointerEventData& data);
    void applyPosition();

    int _pages = 1;
    int _currentPage = 0;
    float _position = 1;
    bool _dragging = false;
    int _dragStartPage = 0;
    engine::ScrollView* _scrollRect = nullptr;
    engine::ScopedConnection _beginDrag;
    engine::ScopedConnection _endDrag;
};
