#include "keno/ControlNotif.h"

#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"

ControlNotif::ControlNotif(std::string name) : engine::Button(std::move(name)) {}

void ControlNotif::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
    // Created hidden: nothing shows and nothing is caught until the first show.
    setLocalScale(0);
    if (canvasGroup != nullptr) {
        canvasGroup->setAlpha(0);
        canvasGroup->setBlocksRaycasts(false);
    }
}

void ControlNotif::show(bool shouldShow) {
    // The timer that would hide an earlier showing is bound to this object and goes with its tweens.
    engine::Tween::cancel(this);
    if (canvasGroup != nullptr) {
        engine::Tween::cancel(canvasGroup);
        canvasGroup->setBlocksRaycasts(shouldShow);
    }
    _showing = shouldShow;
    const float target = shouldShow ? 1.0f : 0.0f;
    engine::Tween::scale(this, {target, target, target}, kPopDuration);
    if (canvasGroup != nullptr) engine::Tween::alpha(canvasGroup, target, kPopDuration);
    if (shouldShow) engine::Timer::after(this, showDuration, [this] { show(false); });
}

void ControlNotif::show(const std::string& text) {
    if (notifText != nullptr) notifText->setText(text);
    show(true);
}

void ControlNotif::onClick() {
    if (dismissable) hide();
}
