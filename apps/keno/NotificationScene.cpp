#include "NotificationScene.h"

#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"

bool startNotificationScene(std::string& why) {
    // The youngest players get no goal notices.
    velmora::data::UserInfo::instance()->setLevel(3);
    DailyGoalManager* goals = DailyGoalManager::instance();
    for (const DailyGoalContext& goal : goals->dailyGoals()) {
        // A goal that turns itself in would never wait to be claimed.
        if (goal.autoCollect() || goal.complete() || goal.canClaimReward()) continue;
        // Copied: the report below may change the set the reference points into.
        const DailyGoalContext ready = goal;
        goals->tryCompleteGoal(ready.trait(), ready.location(),
                               ready.progressToComplete() - ready.currentProgress(), ready.requirement());
        return true;
    }
    why = "no goal of the day can be made ready";
    return false;
}
