/*
 * Draws one goal as a row of the goals popup and passes its clicks on to that popup. The row
 * remembers the goal's slot and id rather than a pointer, and asks the manager for the goal at
 * each use. init must run first to set these; bindUI then derives the whole look from the goal's
 * state and can be called again after any change. Widgets that were not assigned are skipped.
 */
#include "goals/DailyGoalItem.h"

#include "engine/Ease.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"

#include <fmt/format.h>

using State = DailyGoalContext::DailyGoalState;

DailyGoalItem::DailyGoalItem(std::string name) : engine::Object(std::move(name)) {}

void DailyGoalItem::init(DailyGoalsPopup* popup, const DailyGoalContext& goal) {
    _popup = popup;
    _slot = goal.objectiveIndex();
    _goalId = goal.uniqueID();
    bindUI();
}

const DailyGoalContext* DailyGoalItem::dailyGoalContext() const {
    // Slot and id are both passed, so the lookup names this particular goal and not just whatever
    // the slot holds now.
    return DailyGoalManager::instance()->findGoal(_slot, _goalId);
}

void DailyGoalItem::bindUI() {
    const DailyGoalContext* goal = dailyGoalContext();
    // When the goal is no longer found, the row keeps its last look.
    if (goal == nullptr) return;
    const State state = goal->state();
    // Slots count from 0 but are shown from 1, so LOCATION_11, with value 10, reads as 11.
    if (numberText != nullptr) numberText->setText(fmt::format("{} ", static_cast<int>(goal->objectiveIndex()) + 1));
    if (descriptionText != nullptr) {
        descriptionText->setText(state == State::COMPLETE ? "<s>" + goal->fullDescriptionTotal() + "</s>"
                                                          : goal->fullDescriptionTotal());
        descriptionText->setColor(state == State::IN_PROGRESS ? COLOR_WHITE : COLOR_WHITE_SEMITRANSPARENT);
    }
    if (stateText != nullptr) {
        switch (state) {
            case State::IN_PROGRESS:
                stateText->setText(fmt::format("{}/{}", goal->currentProgress(), goal->progressToComplete()));
                break;
            case State::WAITING_FOR_COLLECTION: stateText->setText("Ready to turn in!"); break;
            case State::COMPLETE: stateText->setText("COMPLETE!"); break;
        }
    }
    // Two looks for three states: here only COMPLETE turns green, while the main and button
    // backings below do so as soon as the goal can be turned in.
    if (stateBacking != nullptr) stateBacking->setSprite(state == State::COMPLETE ? kStateGreen : kStateOrange);
    if (progressFill != nullptr) {
        progressFill->setFillAmount(goal->progressPercentage());
        progressFill->setMaterialFloat("_Amount", goal->progressPercentage());
    }
    if (infoButton != nullptr)
        infoButton->setActive(state == State::IN_PROGRESS && !goal->information().empty());
    if (mainBacking != nullptr) mainBacking->setSprite(state == State::IN_PROGRESS ? kBlueBacking : kGreenBacking);
    if (actionButton != nullptr) actionButton->setActive(state != State::COMPLETE);
    if (buttonBacking != nullptr) buttonBacking->setSprite(state == State::IN_PROGRESS ? kButtonBlue : kButtonGreen);
    const bool hasIcon = !goal->iconSprite().empty();
    if (actionIcon != nullptr) {
        actionIcon->setActive(state == State::IN_PROGRESS && hasIcon);
        if (hasIcon) actionIcon->setSprite(goal->iconSprite());
    }
    // Stands in for the icon: in progress exactly one of the two shows, and in the other states
    // neither does.
    if (actionText != nullptr) actionText->setActive(state == State::IN_PROGRESS && !hasIcon);
    if (turnInPanel != nullptr) turnInPanel->setActive(state == State::WAITING_FOR_COLLECTION);
    if (checkmark != nullptr) checkmark->setActive(state == State::COMPLETE);
}

void DailyGoalItem::setGreyed(bool greyed) {
    if (buttonBacking == nullptr) return;
    // The colour tints the sprite. bindUI does not set it, so ending the grey look takes a call
    // with false, which fades back to white.
    const engine::Color to = greyed ? engine::Color{0.55f, 0.55f, 0.55f, 1} : engine::Color{1, 1, 1, 1};
    engine::Tween::color(buttonBacking, to, 0.5);
}

void DailyGoalItem::onClick() {
    // Clicks are ignored while the popup animates, so a second one cannot start another action
    // midway.
    if (_popup == nullptr || _popup->animating()) return;
    // Shrinks at once and springs back to full size, starting before the popup reacts to the
    // click.
    setLocalScale({0.95f, 0.95f, 1});
    engine::Tween::scale(this, {1, 1, 1}, 1.0).setEase(engine::EaseType::EASE_OUT_ELASTIC);
    _popup->onItemClicked(*this);
}

void DailyGoalItem::onInfoClick() {
    if (_popup != nullptr) _popup->showHelp(*this);
}

void DailyGoalItem::popCheckmark() {
    if (checkmark == nullptr) return;
    checkmark->setActive(true);
    // Starts from zero size so the mark grows into view; z stays 1 because only the flat axes are
    // animated.
    checkmark->setLocalScale({0, 0, 1});
    engine::Tween::scale(checkmark, {1, 1, 1}, 0.5).setEase(engine::EaseType::EASE_OUT_ELASTIC);
    // Only the panel makes way here; the texts and backings change at the next bindUI.
    if (turnInPanel != nullptr) turnInPanel->setActive(false);
}
