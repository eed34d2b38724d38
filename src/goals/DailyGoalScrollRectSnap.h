#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

// The goals screen's page control: page i of p sits at scroll position i / (p − 1), the top page
// (p − 1) first. The position eases towards the page's at 10 × frame time until within 0.001.
class DailyGoalScrollRectSnap : public engine::Object {
public:
    static constexpr float kSnapRate = 10;
    static constexpr float kFlickSpeed = 5;

    explicit DailyGoalScrollRectSnap(std::string name = "DailyGoalScrollRectSnap");

    using OnPageChanged = std::function<void(int page)>;
    engine::Event<int> PageChangedEvent;

    // Resets to `pages` pages and the top page.
    void setPages(int pages);
    int pages() const { return _pages; }
    int currentPage() const { return _currentPage; }
    float position() const { return _position; }
    static float pagePosition(int page, int pages) { return pages <= 1 ? 1.0f : static_cast<float>(page) / (pages - 1); }
    // Moves by `amount` pages, clamped to the pages there are.
    void incrementPage(int amount);
    void goToPage(int page);
    // End of a drag at `position` that began on `startPage`, released at `speed` (signed: > 0 the
    // content moved down, towards the top pages).
    void endDrag(float position, int startPage, float speed);

    void update() override;

private:
    int _pages = 1;
    int _currentPage = 0;
    float _position = 1;
};
