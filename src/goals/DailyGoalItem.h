#pragma once

#include "engine/Object.h"
#include "goals/DailyGoalContext.h"

#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

class DailyGoalsPopup;

// One row of the goals screen. It keeps the slot and id of its goal and looks the goal up again
// whenever it draws, so a replaced set never leaves it pointing at a goal that is gone.
class DailyGoalItem : public engine::Object {
public:
    static constexpr engine::Color COLOR_WHITE{1, 1, 1, 1};
    static constexpr engine::Color COLOR_WHITE_SEMITRANSPARENT{1, 1, 1, 125.0f / 255.0f};
    static constexpr const char* kBlueBacking = "art/goals/row_blue.svg";
    static constexpr const char* kGreenBacking = "art/goals/row_green.svg";
    static constexpr const char* kButtonBlue = "art/goals/button_go.svg";
    static constexpr const char* kButtonGreen = "art/goals/button_turn_in.svg";
    static constexpr const char* kStateOrange = "art/goals/state_orange.svg";
    static constexpr const char* kStateGreen = "art/goals/state_green.svg";

    explicit DailyGoalItem(std::string name = "DailyGoalItem");

    void init(DailyGoalsPopup* popup, const DailyGoalContext& goal);
    // The goal this row stands for in the current set, or null when the set changed under it.
    const DailyGoalContext* dailyGoalContext() const;
    DailyGoalContext::ObjectiveIndex slot() const { return _slot; }
    const std::string& goalId() const { return _goalId; }
    void bindUI();
    void setGreyed(bool greyed);
    void onClick();
    void onInfoClick();
    // The turn-in's checkmark pop (scale 0 → 1, elastic).
    void popCheckmark();

    // Layout references (set by the prefab builder).
    engine::Label* numberText = nullptr;
    engine::Label* descriptionText = nullptr;
    engine::Label* stateText = nullptr;
    engine::Image* stateBacking = nullptr;
    engine::Image* progressFill = nullptr;
    engine::Button* infoButton = nullptr;
    engine::Button* actionButton = nullptr;
    engine::Image* actionIcon = nullptr;
    engine::Label* actionText = nullptr;
    engine::Object* turnInPanel = nullptr;
    engine::Image* checkmark = nullptr;
    engine::Image* mainBacking = nullptr;
    engine::Image* buttonBacking = nullptr;

private:
    DailyGoalsPopup* _popup = nullptr;
    DailyGoalContext::ObjectiveIndex _slot = DailyGoalContext::ObjectiveIndex::GENERAL_1;
    std::string _goalId;
};
