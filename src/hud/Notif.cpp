/*
 * Runs a notice's pop-in and pop-out with tweens of scale and alpha. The text and position
 * overloads of show() prepare the notice and end in show(bool), which cancels what is running,
 * starts new tweens and, when showing, sets the timer that hides the notice again.
 */
#include "hud/Notif.h"

#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"

Notif::Notif(std::string name) : engine::Button(std::move(name)) {
    // Scale 0 keeps a fresh notice out of sight even when it has no canvas group to fade.
    setLocalScale(0);
}

void Notif::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void Notif::setCanvasGroup(engine::CanvasGroup* group) {
    _canvasGroup = group;
    if (_canvasGroup == nullptr) return;
    _canvasGroup->setAlpha(0);
    _canvasGroup->setBlocksRaycasts(false);
}

void Notif::show(bool shouldShow) {
    // The pending hide of an earlier showing is a timer of this object and goes with its tweens.
    engine::Tween::cancel(this);
    if (_canvasGroup != nullptr) engine::Tween::cancel(_canvasGroup);
    if (shouldShow) updateLayoutGroups();
    if (_canvasGroup != nullptr) _canvasGroup->setBlocksRaycasts(shouldShow);
    _showing = shouldShow;
    const float target = shouldShow ? 1.0f : 0.0f;
    engine::Tween::scale(this, {target, target, target}, kPopSeconds);
    if (_canvasGroup != nullptr) engine::Tween::alpha(_canvasGroup, target, kPopSeconds);
    // Showing again restarts the full showDuration, as the earlier timer was cancelled above. The
    // count begins with the pop-in, so 3 s includes its 0.15 s.
    if (shouldShow) engine::Timer::after(this, showDuration, [this] { show(false); });
}

void Notif::show(const std::string& text) {
    if (notifText != nullptr) {
        notifText->setText(text);
        if (engine::Object* holder = notifText->parent(); holder != nullptr && holder != this) {
            holder->setActive(false);
            holder->setActive(true);
        }
    }
    show(true);
}

void Notif::show(const std::string& text, engine::Vec3 position) {
    moveToWorldPosition(position);
    show(text);
}

void Notif::onClick() {
    if (dismissable) hide();
}

void Notif::updateLayoutGroups() {
    for (engine::Object* entry : layoutGroups) {
        if (entry == nullptr) continue;
        entry->setActive(false);
        entry->setActive(true);
        if (auto* group = dynamic_cast<engine::LayoutGroup*>(entry)) group->layout();
    }
}

void Notif::moveToWorldPosition(engine::Vec3 position) {
    engine::Object* holder = parent();
    engine::Vec2 target{position.x, position.y};
    // If the point cannot be mapped into the parent's frame, the notice stays where it was.
    if (holder != nullptr && !holder->worldToLocal(target, target)) return;
    // Where the pivot sits now in the parent's frame; the anchors stay, only the offset moves.
    const engine::Vec2 current = localMatrix().apply({0, 0});
    // With a local x of 10, the pivot at 40 and a target of 100, the new local x is 10 + 100 - 40
    // = 70.
    const engine::Vec3 local = localPosition();
    setLocalPosition({local.x + target.x - current.x, local.y + target.y - current.y, position.z});
}
