#pragma once

#include "engine/Object.h"

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

// One tier button of the goals meter (5, 10 and 15 turned-in goals).
class DailyGoalsMeterReward : public engine::Object {
public:
    enum class RewardStatus : int { INACTIVE = 0, ACTIVE = 1, CLAIMABLE = 2, COMPLETE = 3 };

    explicit DailyGoalsMeterReward(std::string name = "DailyGoalsMeterReward");

    void setStatus(RewardStatus status);
    RewardStatus status() const { return _status; }
    int tier = 1;

    // Layout references (set by the prefab builder).
    engine::Image* icon = nullptr;
    engine::Button* button = nullptr;
    engine::Image* check = nullptr;
    engine::Image* glow = nullptr;
    engine::Label* extraText = nullptr;

private:
    RewardStatus _status = RewardStatus::INACTIVE;
};
