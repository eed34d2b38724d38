/*
 * Runs a notice through its life: awake parks the panel out of view, slideInAndStay brings it in,
 * a timer or a touch calls hide, and finish reports the end. The completion is stored at the start
 * and used up by finish, so whoever waits for it hears once. With no panel the moves complete at
 * once, so the completion still arrives.
 */
#include "hud/SlideInNotification.h"

#include "engine/Ease.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "ui/UpdateComponent.h"

#include <utility>

const char* toString(NotificationType type) {
    switch (type) {
        case NotificationType::ACHIEVEMENT_LEVEL: return "ACHIEVEMENT_LEVEL";
        case NotificationType::DAILY_GOAL_PROGRESS: return "DAILY_GOAL_PROGRESS";
        case NotificationType::DAILY_GOAL_COMPLETE: return "DAILY_GOAL_COMPLETE";
    }
    // Reached by a value that matches none of the cases.
    return "";
}

SlideInNotification::SlideInNotification(std::string name) : engine::Object(std::move(name)) {}

void SlideInNotification::awake() {
    if (_notifRect != nullptr) {
        // Only x changes; the height set by the prefab is kept. The prefab must have set the panel
        // and watcher before awake, or they are left unwired.
        _notifRect->setLocalPosition(hidingX(), _notifRect->localPosition().y);
        _clickConnection = engine::ScopedConnection(_notifRect->ClickedEvent, [this] { onClick(); });
    }
    if (_clickAwaitUpdateComponent != nullptr) {
        _watchConnection =
            engine::ScopedConnection(_clickAwaitUpdateComponent->onUpdate, [this] { onUpdateClickAwait(); });
    }
    // Off during the slide-in, so a touch already held then does not send the notice straight out.
    setClickWatcher(false);
}

void SlideInNotification::setClickWatcher(bool enabled) {
    if (_clickAwaitUpdateComponent != nullptr) _clickAwaitUpdateComponent->setActive(enabled);
}

bool SlideInNotification::clickWatcherEnabled() const {
    return _clickAwaitUpdateComponent != nullptr && _clickAwaitUpdateComponent->activeSelf();
}

void SlideInNotification::skip(std::function<void()> onComplete) {
    _displayed = false;
    // The completion runs directly and is not stored, so finish has nothing left to call.
    if (onComplete) onComplete();
}

void SlideInNotification::slideInAndStay(std::function<void()> onComplete) {
    _onComplete = std::move(onComplete);
    _displayed = true;
    slide(true, 0, [this] {
        setClickWatcher(true);
        onShown();
        hide(secondsToDisplay());
    });
}

void SlideInNotification::hide(float delay) {
    if (delay > 0 && _notifRect != nullptr) {
        // The watcher stays on while the notice waits: a touch still sends it out at once.
        engine::Tween::cancel(_notifRect);
        engine::Timer::after(_notifRect, delay, [this] { hide(0); });
        return;
    }
    // Must go off before the slide: a finger held down would otherwise call hide each frame and
    // restart the exit.
    setClickWatcher(false);
    slide(false, 0, [this] { finish(); });
}

void SlideInNotification::finish() {
    if (!_onComplete) return;
    // Emptied before the call, so a finish reached from inside the completion returns at once. The
    // explicit null is needed because a moved-from std::function has an unspecified value.
    std::function<void()> once = std::move(_onComplete);
    _onComplete = nullptr;
    once();
}

void SlideInNotification::slide(bool shouldShow, float delay, std::function<void()> onComplete) {
    if (_notifRect == nullptr) {
        if (onComplete) onComplete();
        return;
    }
    // Only the slide moves the panel, so its tweens are exactly the panel's own.
    engine::Tween::cancel(_notifRect);
    engine::TweenHandle tween = engine::Tween::moveX(_notifRect, shouldShow ? showingX() : hidingX(),
                                                     shouldShow ? kSlideInSeconds : kSlideOutSeconds);
    tween.setEase(shouldShow ? engine::EaseType::EASE_OUT_SINE : engine::EaseType::EASE_IN_BACK);
    if (delay > 0) tween.setDelay(delay);
    if (onComplete) tween.setOnComplete(std::move(onComplete));
}

void SlideInNotification::onUpdateClickAwait() {
    engine::World* w = world();
    if (w == nullptr || !w->input().anyPointerHeld()) return;
    hide(0);
}
