/*
 * Builds a square shark picture with its animator and plays the flip on request. The flip is
 * computed from the time t and written to the picture alone, so the shark object keeps the place
 * its parent gave it.
 */
#include "hud/ExplainingShark.h"

#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"

#include <cmath>

ExplainingShark::ExplainingShark(std::string name) : engine::Object(std::move(name)) {}

void ExplainingShark::flipShark() {
    if (animator != nullptr) animator->play(FLIP_STATE);
}

std::unique_ptr<ExplainingShark> ExplainingShark::createPrefab(float size) {
    auto shark = std::make_unique<ExplainingShark>();
    shark->setSize(size, size);
    auto* picture = shark->addChild<engine::Image>("Picture", ART);
    picture->stretchToParent();
    picture->setPreserveAspect(true);
    shark->animator = shark->addChild<engine::Animator>("Animator");
    shark->animator->setTarget(picture);
    // A full turn about the vertical axis with a little hop, ending as it started.
    shark->animator->addState(FLIP_STATE, FLIP_SECONDS, false, [](engine::Object& target, float t) {
        // Cosine as the width imitates a turn: 1 at t = 0, edge-on at 0.25, mirrored at 0.5 and 1
        // again at the end. The hop peaks at 40 halfway through.
        const float turn = std::cos(t * 6.2831853f);
        const float hop = std::sin(t * 3.1415927f) * 40.0f;
        target.setLocalScale({turn, 1, 1});
        target.setLocalPosition(0, hop);
    });
    return shark;
}
