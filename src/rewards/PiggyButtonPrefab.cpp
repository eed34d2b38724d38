/*
 * Builds the piggy button from one picture and an animator with a single one-shot state, which
 * PiggyButton plays when tickets are gained.
 */
#include "rewards/PiggyButton.h"

#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kSize = 130;
constexpr float kGainSeconds = 0.6f;

}  // namespace

std::unique_ptr<PiggyButton> PiggyButton::createPrefab() {
    auto button = std::make_unique<PiggyButton>();
    button->setSize(kSize, kSize);

    auto* piggy = button->addChild<engine::Image>("Piggy", "art/rewards/piggy.svg");
    piggy->stretchToParent();
    piggy->setPreserveAspect(true);

    // A squash and a wobble, back to rest at the end.
    auto* animator = piggy->addChild<engine::Animator>("Animator");
    animator->addState(COIN_GAIN_ANIM, kGainSeconds, false, [](engine::Object& target, float t) {
        const float settle = 1.0f - t;
        // Two full waves that shrink to nothing at t = 1. At t = 0.125 the wave is 0.875, giving a
        // scale of about 1.16 by 0.90 and a tilt of 8.75 degrees.
        const float wave = std::sin(t * std::numbers::pi_v<float> * 4.0f) * settle;
        target.setLocalScale({1.0f + 0.18f * wave, 1.0f - 0.12f * wave, 1.0f});
        target.setLocalEulerAngles({0, 0, 10.0f * wave});
    });
    button->animator = animator;
    return button;
}
