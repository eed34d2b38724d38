/*
 * Runs the payout banner through one timed cycle: appear, stay for kDisplayTime, let the round go
 * on, then hide. Showing and hiding share one method that scales the cloud and fades the group,
 * with a delay for the hide. The object switches itself off when the hide ends, so it is inactive
 * between uses.
 */
#include "keno/RedBallMultiplierBanner.h"

#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "util/UIExtensions.h"

#include <fmt/format.h>

RedBallMultiplierBanner::RedBallMultiplierBanner(std::string name) : engine::Object(std::move(name)) {}

void RedBallMultiplierBanner::awake() {
    setActive(false);
}

std::string RedBallMultiplierBanner::multiplierLabel(int redBallMultiplier) {
    return fmt::format("{}<sup>x</sup> PAYOUT", redBallMultiplier);
}

void RedBallMultiplierBanner::showMultiplierBanner(int redBallMultiplier, OnComplete onComplete) {
    if (multiplierText != nullptr) multiplierText->setText(multiplierLabel(redBallMultiplier));
    show(true, 0);
    // The callback fires at 3 seconds, just as the hide begins, so the round does not wait for the
    // banner to vanish. An empty callback is allowed.
    engine::Timer::after(this, kDisplayTime, [fn = std::move(onComplete)] {
        if (fn) fn();
    });
    show(false, kDisplayTime);
}

void RedBallMultiplierBanner::show(bool shouldShow, float delay) {
    // Activation ignores the delay; only the scale and the fade wait for it.
    if (shouldShow) setActive(true);
    if (cloudBackground != nullptr) {
        // The completion handler runs later, so it holds a Ref and checks it instead of relying on
        // this.
        const engine::Ref<engine::Object> self = ref();
        engine::Tween::scale(cloudBackground, shouldShow ? engine::Vec3::one() : engine::Vec3{}, 1.0)
            .setDelay(delay)
            .setEase(shouldShow ? engine::EaseType::EASE_OUT_BACK : engine::EaseType::EASE_OUT_QUAD)
            .setOnComplete([self, shouldShow] {
                // The scale lasts 1.0 and the fade 0.5, so switching off here cuts neither short:
                // a hide delayed by 3 ends at 4.
                if (!shouldShow) {
                    if (engine::Object* banner = self.get()) banner->setActive(false);
                }
            });
    } else if (!shouldShow) {
        // Without a cloud nothing ends the hide, so the banner goes off with its fade.
        const engine::Ref<engine::Object> self = ref();
        engine::Timer::after(this, delay + 0.5, [self] {
            if (engine::Object* banner = self.get()) banner->setActive(false);
        });
    }
    if (canvasGroup != nullptr)
        UIExtensions::fadeTo(canvasGroup, shouldShow ? 1.0f : 0.0f, 0.5f, nullptr, delay);
}
