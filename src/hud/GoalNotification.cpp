/*
 * Shows one daily goal as a slide-in notice, working from a copy of the goal that is renewed when
 * the notice comes up. show() either passes its callback to skip() or fills the widgets and slides
 * in. The bar is first set one step short, then onShown() animates it to the real progress. Widget
 * pointers that are null are passed over.
 */
#include "hud/GoalNotification.h"

#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"
#include "profile/UserInfo.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>
#include <algorithm>
#include <utility>

using velmora::system::PopupId;
using velmora::system::PopupManager;

GoalNotification::GoalNotification(std::string name) : SlideInNotification(std::move(name)) {}

void GoalNotification::init(const DailyGoalContext& context, NotificationType type) {
    _context = context;
    _notificationType = type;
}

void GoalNotification::show(std::function<void()> onComplete) {
    // The notice may have waited through a popup or a new day: what it shows is the goal as it is now.
    const DailyGoalContext* live =
        DailyGoalManager::instance()->findGoal(_context.objectiveIndex(), _context.uniqueID());
    // Renewed before the checks, so complete() is judged on the goal as it stands now.
    if (live != nullptr) _context = *live;
    if (velmora::data::UserInfo::instance()->Level() < kMinimumLevel || live == nullptr ||
        _context.complete()) {
        // The callback is handed on here too, because the queue is promised a call even when
        // nothing is shown.
        skip(std::move(onComplete));
        return;
    }
    bindUI();
    slideInAndStay(std::move(onComplete));
}

void GoalNotification::bindUI() {
    if (_descriptionText != nullptr) _descriptionText->setText(_context.fullDescriptionTotal());
    // Reaching the target counts as ready even while complete() is false; show() has already
    // turned away goals that are complete.
    const bool ready = _context.complete() || _context.currentProgress() >= _context.progressToComplete();
    if (_completePanel != nullptr) _completePanel->setActive(ready);
    if (_incompletePanel != nullptr) _incompletePanel->setActive(!ready);
    if (_progressText != nullptr) {
        // The count is capped at the target: 12 of 10 reads "10/10".
        _progressText->setText(
            fmt::format("{}/{}", std::min(_context.currentProgress(), _context.progressToComplete()),
                        _context.progressToComplete()));
    }
    // From one step short, so the bar visibly fills the last step once the notice is in.
    const int target = std::max(1, _context.progressToComplete());
    // At 5 of 10 the bar starts at 0.4. At progress 0 the value is negative and gets clamped to 0,
    // and the floor of 1 on the target prevents a division by zero.
    setProgressBar(static_cast<float>(_context.currentProgress() - 1) / static_cast<float>(target), true);
}

void GoalNotification::onShown() {
    setProgressBar(_context.progressPercentage());
}

void GoalNotification::setProgressBar(float percent, bool instant) {
    if (_progressBarImage == nullptr) return;
    const float target = std::clamp(percent, 0.0f, 1.0f);
    // Stopped for an instant change as well, since a running animation would overwrite the new
    // value.
    engine::Tween::cancel(_progressBarImage);
    if (instant) {
        _progressBarImage->setMaterialFloat(kAmountParameter, target);
        return;
    }
    engine::Image* bar = _progressBarImage;
    const float from = progressBarAmount();
    engine::Tween::value(bar, from, target, kBarSeconds).setOnUpdate([bar](float amount) {
        bar->setMaterialFloat(kAmountParameter, amount);
    });
}

float GoalNotification::progressBarAmount() const {
    return _progressBarImage != nullptr ? _progressBarImage->materialFloat(kAmountParameter, 0) : 0;
}

std::string GoalNotification::notificationText() const {
    // The label can give its text without markup; with no label, the goal's own description is
    // returned.
    return _descriptionText != nullptr ? _descriptionText->plainText() : _context.fullDescriptionTotal();
}

void GoalNotification::onClick() {
    PopupManager* popups = PopupManager::instance();
    // A tap while the goals screen is already open and active does nothing.
    if (popups != nullptr && popups->isPopupOpenAndActive(PopupId::DAILY_GOALS)) return;
    DailyGoalsPopup::open();
}
