#pragma once

#include "engine/Object.h"
#include "goals/DailyGoalsPopup.h"

namespace engine {
class Image;
}

// A filter tab of the goals screen; it follows the screen's FilterChangedEvent.
class DailyGoalTab : public engine::Object {
public:
    static constexpr engine::Color kSelected{0, 160 / 255.0f, 1, 1};
    static constexpr engine::Color kUnselected{0, 68 / 255.0f, 161 / 255.0f, 1};

    explicit DailyGoalTab(std::string name = "DailyGoalTab");

    DailyGoalsPopup::FilterType filterType = DailyGoalsPopup::FilterType::NONE;
    engine::Image* background = nullptr;
    DailyGoalsPopup* popup = nullptr;

    void onFilterChanged(DailyGoalsPopup::FilterType filter);
    void onClick();
    bool selected() const { return _selected; }

private:
    bool _selected = false;
    // The screen opens with its tabs in their colours; later changes ease into them.
    bool _coloured = false;
};
