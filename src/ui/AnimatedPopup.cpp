/*
 * Delays a popup's closing until its hide animation has ended, and fades pages in and out.
 * _closing is set by the first close() and cleared by reset(), so a reused popup must be reset
 * before it can close again.
 */
#include "ui/AnimatedPopup.h"

#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"

namespace velmora::system {

void AnimatedPopup::close() {
    if (!canClose() || _closing) return;
    _closing = true;
    // The popup may be gone before the animation ends, so the callback checks a reference instead
    // of using this.
    engine::Ref<AnimatedPopup> self = refAs<AnimatedPopup>();
    show(false, [self] {
        AnimatedPopup* popup = self.get();
        if (popup == nullptr) return;
        popup->closed();
        // Named explicitly, since the overriding close() would return at once while _closing is
        // set.
        popup->Popup::close();
    });
}

void AnimatedPopup::reset() {
    Popup::reset();
    _closing = false;
}

void AnimatedPopup::fadePageIn(engine::CanvasGroup* page, float seconds) {
    if (page == nullptr) return;
    // Stops a running fade-out, whose completion would otherwise switch the page off again.
    engine::Tween::cancel(page);
    page->setActive(true);
    page->setInteractable(true);
    page->setBlocksRaycasts(true);
    page->setAlpha(0);
    engine::Tween::alpha(page, 1, seconds);
}

void AnimatedPopup::fadePageOut(engine::CanvasGroup* page, float seconds) {
    if (page == nullptr) return;
    engine::Tween::cancel(page);
    page->setInteractable(false);
    page->setBlocksRaycasts(false);
    engine::Tween::alpha(page, 0, seconds).setOnComplete([page] { page->setActive(false); });
}

}  // namespace velmora::system
