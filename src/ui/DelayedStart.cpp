/*
 * Picks a random delay in awake() and enables the animator once it has passed. A negative maximum
 * counts as zero, and an animator that is gone by then is skipped.
 */
#include "ui/DelayedStart.h"

#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/widgets/Animator.h"
#include "util/Utils.h"

#include <algorithm>

DelayedStart::DelayedStart(std::string name) : engine::Object(std::move(name)) {}

void DelayedStart::awake() {
    const float delay = engine::Random::cosmeticRange(0.0f, std::max(0.0f, delayMaxSeconds));
    Utils::leanSetTimeout(this, delay, [this] {
        if (engine::Animator* a = animator.get()) a->setEnabled(true);
    });
}

void DelayedStart::onDestroy() {
    engine::Tween::cancel(this);
}
