/*
 * Shows a click-through button to the goals popup with a counter badge. The prefab builds the
 * child widgets and stores pointers to them, start subscribes to badge changes, and bindUI then
 * redraws the counter from the manager's current goals. Widgets that were not assigned are
 * skipped.
 */
#include "goals/DailyGoalButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"
#include "util/SoundManager.h"

DailyGoalButton::DailyGoalButton(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void DailyGoalButton::start() {
    DailyGoalManager::instance()->watchBadgeChanges(_connections, [this] { bindUI(); });
    // Draws the counter once at start, without waiting for a change to be reported.
    bindUI();
}

void DailyGoalButton::bindUI() {
    const DailyGoalManager& goals = *DailyGoalManager::instance();
    // Five goals may be left undone: with 20 goals and 12 complete, 20 - 12 - 5 leaves 3 to show;
    // with 16 complete it is -1 and the counter hides, even if another goal waits to be turned in.
    const int missing = static_cast<int>(goals.dailyGoals().size()) - goals.completeDailyGoals() - 5;
    if (counter != nullptr) counter->setActive(missing > 0);
    if (missing <= 0) return;
    const bool waiting = goals.hasClaimableReward();
    if (counterText != nullptr) counterText->setText(waiting ? "!" : std::to_string(missing));
    if (counterBackground != nullptr) counterBackground->setColor(waiting ? kAlertColor : kCountColor);
}

void DailyGoalButton::onClick() {
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::CLICK);
    DailyGoalsPopup::open();
}

std::unique_ptr<DailyGoalButton> DailyGoalButton::createPrefab() {
    auto button = std::make_unique<DailyGoalButton>();
    button->setSize(150, 150);
    button->addChild<engine::Image>("Icon", "art/goals/goals_button.svg")->stretchToParent();
    auto* counter = button->addChild<engine::Object>("Counter");
    counter->setSize(64, 64);
    counter->setLocalPosition(52, 52);
    auto* back = counter->addChild<engine::Image>("Background", "art/goals/counter.svg");
    back->stretchToParent();
    auto* text = counter->addChild<engine::Label>("Text", "");
    text->stretchToParent();
    text->setFontSize(40);
    text->setBold(true);
    text->setWrap(false);
    button->counter = counter;
    button->counterBackground = back;
    button->counterText = text;
    // Hidden until bindUI finds something to count.
    counter->setActive(false);
    return button;
}
