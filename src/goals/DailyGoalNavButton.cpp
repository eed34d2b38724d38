/*
 * Opens the goals popup on a click and keeps an alert icon in step with the goal manager, whose
 * events trigger a fresh query of its state.
 */
#include "goals/DailyGoalNavButton.h"

#include "engine/widgets/Image.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"

DailyGoalNavButton::DailyGoalNavButton(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void DailyGoalNavButton::start() {
    // Subscribing alone would miss goals that were claimable before this button started, hence the
    // direct bindUI call afterwards.
    DailyGoalManager::instance()->watchBadgeChanges(_connections, [this] { bindUI(); });
    bindUI();
}

void DailyGoalNavButton::bindUI() {
    if (alertIcon != nullptr) alertIcon->setActive(DailyGoalManager::instance()->hasClaimableReward());
}

void DailyGoalNavButton::onClick() {
    DailyGoalsPopup::open();
}

std::unique_ptr<DailyGoalNavButton> DailyGoalNavButton::createPrefab() {
    auto button = std::make_unique<DailyGoalNavButton>();
    button->setSize(130, 130);
    button->addChild<engine::Image>("Icon", "art/goals/goals_button.svg")->stretchToParent();
    auto* alert = button->addChild<engine::Image>("Alert", "art/goals/alert.svg");
    alert->setSize(56, 56);
    alert->setLocalPosition(46, 46);
    // Hidden until start() has asked the manager.
    alert->setActive(false);
    button->alertIcon = alert;
    return button;
}
