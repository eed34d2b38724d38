#include "goals/DailyGoalScrollRectSnap.h"

#include "engine/Time.h"

#include <algorithm>
#include <cmath>

DailyGoalScrollRectSnap::DailyGoalScrollRectSnap(std::string name) : engine::Object(std::move(name)) {}

void DailyGoalScrollRectSnap::setPages(int pages) {
    _pages = std::max(1, pages);
    _currentPage = _pages - 1;
    _position = pagePosition(_currentPage, _pages);
    PageChangedEvent.raise(_currentPage);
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
    const int nearest = _pages <= 1 ? 0 : static_cast<int>(std::lround(std::clamp(position, 0.0f, 1.0f) * (_pages - 1)));
    int page = nearest;
    if (nearest == startPage && speed * speed > kFlickSpeed * kFlickSpeed) page += speed > 0 ? 1 : -1;
    _position = position;
    goToPage(page);
}

void DailyGoalScrollRectSnap::update() {
    const float target = pagePosition(_currentPage, _pages);
    if (std::fabs(_position - target) < 0.001f) {
        _position = target;
        return;
    }
    _position += (target - _position) * std::min(1.0f, kSnapRate * static_cast<float>(time().deltaTime));
}
