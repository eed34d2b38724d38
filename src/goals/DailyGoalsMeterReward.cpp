/*
 * Shows the state of one tier by setting its icon shade, glow, tick and extra text together,
 * skipping widgets that are not set.
 */
#include "goals/DailyGoalsMeterReward.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

DailyGoalsMeterReward::DailyGoalsMeterReward(std::string name) : engine::Object(std::move(name)) {}

// DailyGoalsPopup::bindUI() casts its own status enum to this one by number, so the values of the
// two must stay aligned.
void DailyGoalsMeterReward::setStatus(RewardStatus status) {
    _status = status;
    if (icon != nullptr) {
        // Not yet reachable tiers are dimmed; a claimed one keeps its colour under the tick.
        const float shade = status == RewardStatus::INACTIVE ? 0.45f : status == RewardStatus::ACTIVE ? 0.8f : 1.0f;
        icon->setColor({shade, shade, shade, 1});
    }
    if (glow != nullptr) glow->setActive(status == RewardStatus::CLAIMABLE);
    if (check != nullptr) check->setActive(status == RewardStatus::COMPLETE);
    if (extraText != nullptr) extraText->setActive(status == RewardStatus::CLAIMABLE);
}
