/*
 * Runs a fade as a value tween whose callbacks reach the group through a reference they check on
 * each use, so the group may be destroyed mid-fade.
 */
#include "util/UIExtensions.h"

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/widgets/CanvasGroup.h"
#include "util/Utils.h"

engine::TweenHandle UIExtensions::fadeTo(engine::CanvasGroup* canvasGroup, float alpha, float time,
                                         std::function<void()> onComplete, float delay) {
    if (canvasGroup == nullptr || canvasGroup->isDestroyed()) {
        engine::Log::warn("fadeTo: no canvas group to fade");
        return {};
    }
    engine::Object* owner = Utils::rootObject();
    if (owner == nullptr) {
        engine::Log::error("fadeTo: no object to own the fade");
        return {};
    }
    const engine::Ref<engine::CanvasGroup> group = canvasGroup->refAs<engine::CanvasGroup>();
    // The starting alpha is read at the call, before any delay, so changes made while waiting do
    // not move it.
    engine::TweenHandle handle = engine::Tween::value(owner, canvasGroup->alpha(), alpha, time);
    // A negative or NaN delay fails the comparison and becomes 0.
    handle.setDelay(delay > 0 ? delay : 0)
        .setOnUpdate([group](float value) {
            if (engine::CanvasGroup* g = group.get()) g->setAlpha(value);
        })
        .setOnComplete([group, fn = std::move(onComplete)] {
            if (group.alive() && fn) fn();
        });
    return handle;
}
