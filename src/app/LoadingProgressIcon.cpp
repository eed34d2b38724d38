/*
 * Plays the loading icon's highlight: the material changes at once and the number springs to its
 * size, each part skipped when its reference is null.
 */
#include "app/LoadingProgressIcon.h"

#include "engine/Tween.h"
#include "engine/widgets/Image.h"

LoadingProgressIcon::LoadingProgressIcon(std::string name) : engine::Object(std::move(name)) {}

void LoadingProgressIcon::show() {
    if (iconImage != nullptr) iconImage->setMaterial(iconMaterial);
    if (numberText == nullptr) return;
    if (!_restingScaleKnown) {
        _restingScale = numberText->localScale();
        _restingScaleKnown = true;
    }
    const engine::Vec3 restingScale = _restingScale;
    numberText->setActive(true);
    // Stops an earlier pop first, or two tweens would set the same scale.
    engine::Tween::cancel(numberText);
    numberText->setLocalScale(
        {restingScale.x * kPopStartScale, restingScale.y * kPopStartScale, restingScale.z});
    engine::Tween::scale(numberText, restingScale, kPopSeconds).setEase(engine::EaseType::EASE_OUT_ELASTIC);
}
