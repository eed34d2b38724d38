// The autoplay bot on the goals screen: what a player who only wants the rewards presses.
#include "bot/AutoplayBot.h"

#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"
#include "locations/LocationContextExtensions.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/GiftPopup.h"
#include "ui/Popup.h"

#include <fmt/format.h>

bool AutoplayBot::handleDailyGoalsPopup(velmora::system::Popup* top, Outcome& outcome) {
    auto* goals = dynamic_cast<DailyGoalsPopup*>(top);
    if (goals == nullptr) return false;
    // While it turns goals in and pays tiers the screen is busy; the close button starts that.
    if (!goals->animating() && !goals->autoClosing() && goals->showing()) tap(goals->closeButton);
    if (_world.time().time - _popupSince > kPopupPatienceSeconds * 2) {
        outcome = fail(fmt::format("the goals screen stayed open for {:.0f} s", kPopupPatienceSeconds * 2));
    }
    return true;
}

bool AutoplayBot::openGoalsWhenOneWaits() {
    DailyGoalManager* goals = DailyGoalManager::instance();
    if (!goals->hasClaimableReward() && !goals->hasClaimableMeterReward()) return false;
    // Once per waiting goal: the screen's sequence turns it in before the bot is back here.
    if (_goalsOpenedAt >= 0 && _world.time().time - _goalsOpenedAt < 5.0) return false;
    _goalsOpenedAt = _world.time().time;
    DailyGoalsPopup::open();
    return true;
}

void AutoplayBot::writeGoalsSummary(engine::Json& summary) const {
    const DailyGoalManager* manager = DailyGoalManager::instance();
    engine::Json list = engine::Json::array();
    for (const DailyGoalContext& goal : manager->dailyGoals()) {
        list.push_back({{"slot", ::toString(goal.objectiveIndex())},
                        {"id", goal.uniqueID()},
                        {"trait", goal.trait()},
                        {"location", goal.location() == Location::NONE
                                         ? std::string()
                                         : LocationContextExtensions::getDisplayName(goal.location())},
                        {"progress", goal.currentProgress()},
                        {"target", goal.progressToComplete()},
                        {"requirement", goal.requirement()},
                        {"state", ::toString(goal.state())},
                        {"description", goal.fullDescriptionTotal()}});
    }
    summary["dailyGoals"] = std::move(list);
    summary["dailyRewardIndex"] = manager->dailyRewardIndex();
    summary["dailyGoalsExpiry"] = static_cast<long long>(manager->nextDailyGoalsReset());
    summary["goalCoins"] = manager->creditedCoins();
    summary["goalPowerups"] = manager->creditedPowerups();
}


namespace {

engine::Object* findReachable(engine::Object* root, const std::string& name) {
    for (const auto& child : root->children()) {
        if (child->name() == name && child->activeInHierarchy()) return child.get();
        if (engine::Object* deeper = findReachable(child.get(), name)) return deeper;
    }
    return nullptr;
}

}  // namespace

bool AutoplayBot::handleMeterRewardPopup(velmora::system::Popup* top, Outcome& outcome) {
    // The gift and the wheel the goals meter opens: open the gift and take it, spin the wheel.
    if (dynamic_cast<GiftPopup*>(top) == nullptr && dynamic_cast<BonusWheelPopup*>(top) == nullptr) return false;
    for (const char* name : {"GiftButton", "SpinButton", "DoneButton"}) {
        engine::Object* button = findReachable(top, name);
        if (button != nullptr && hittable(button)) {
            tap(button);
            return true;
        }
    }
    if (_world.time().time - _popupSince > kPopupPatienceSeconds) outcome = fail(fmt::format("the popup '{}' stays open", top->name()));
    return true;
}
