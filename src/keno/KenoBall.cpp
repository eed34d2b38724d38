#include "keno/KenoBall.h"

#include "app/SettingsContext.h"
#include "app/SettingsContextExtensions.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoGame.h"

#include <algorithm>
#include <cmath>

using velmora::system::AnimationStyles;
using velmora::system::SettingsContextExtensions;

KenoBall::KenoBall(std::string name) : engine::Object(std::move(name)) {}

KenoBall::~KenoBall() = default;

KenoGame* KenoBall::kenoGame() const {
    if (_kenoGame != nullptr) return _kenoGame;
    if (KenoGame* game = findInParents<KenoGame>()) return game;
    return KenoGame::instance();
}

void KenoBall::init(int number, bool isPower) {
    _number = number;
    _isPower = isPower;
    // Measured from the centre, not from where the ball is: an interrupted entry can leave it anywhere.
    if (ballRect != nullptr) ballRect->setLocalPosition({0, kDropHeight, ballRect->localPosition().z});
    if (ballImage != nullptr) ballImage->setSprite(isPower ? kenoBallSprite : desatBallSprite);
    if (numberText != nullptr) {
        numberText->setText(std::to_string(number));
        numberText->setColor(isPower ? engine::Color::black() : engine::Color::white());
    }
}

void KenoBall::cancelEntry() {
    engine::Tween::cancel(this);
    if (ballRect != nullptr) engine::Tween::cancel(ballRect);
    if (canvasGroup != nullptr) engine::Tween::cancel(canvasGroup);
}

void KenoBall::reset() {
    cancelEntry();
    if (canvasGroup != nullptr) canvasGroup->setAlpha(0);
    setLocalPosition({0, 0, 0});
    setLocalScale(1);
    if (ballRect != nullptr) {
        const engine::Vec3 e = ballRect->localEulerAngles();
        ballRect->setLocalEulerAngles({e.x, e.y, 0});
    }
    if (glowOverlay != nullptr) glowOverlay->setActive(false);
}

void KenoBall::animateIn(float delay, OnLanded onComplete) {
    const KenoGame* game = kenoGame();
    const AnimationStyles style = game != nullptr ? game->currentAnimationStyle() : AnimationStyles::DEFAULT;
    // The delay arrives as a float (0.2f steps from the table); read back as the decimal it was written
    // as, so a ball lands on the frame its schedule says rather than one frame late.
    const double wait = delay > 0 ? std::round(static_cast<double>(delay) * 1e6) / 1e6 : 0;

    if (SettingsContextExtensions::isRainbow(style) && glowOverlay != nullptr) glowOverlay->setActive(true);
    if (SettingsContextExtensions::isScatter(style) && ballRect != nullptr) {
        const engine::Vec3 e = ballRect->localEulerAngles();
        ballRect->setLocalEulerAngles({e.x, e.y, std::floor(engine::Random::cosmeticValue() * 360.0f)});
        engine::Tween::rotate(ballRect, {e.x, e.y, 0}, kEntryDuration).setDelay(wait);
    }
    if (canvasGroup != nullptr) {
        canvasGroup->setAlpha(0);
        engine::Tween::alpha(canvasGroup, 1, kEntryDuration).setDelay(wait);
    }
    if (ballRect == nullptr) {
        // Nothing to fly: land after the same time so the draw keeps its rhythm.
        engine::Timer::after(this, wait + kEntryDuration, [fn = std::move(onComplete)] {
            if (fn) fn();
        });
        return;
    }
    const engine::Ref<engine::Object> glow =
        glowOverlay != nullptr ? glowOverlay->ref() : engine::Ref<engine::Object>();
    const engine::Ref<engine::Object> rect = ballRect->ref();
    const engine::Vec3 from = ballRect->localPosition();
    // Balls stack in their tube: the springy styles bounce a ball back up off the one it lands on
    // instead of sinking it into that one's number.
    engine::Tween::value(ballRect, 0.0f, 1.0f, kEntryDuration)
        .setDelay(wait)
        .setEase(SettingsContextExtensions::toEaseType(style))
        .setOnUpdate([rect, from](float t) {
            const float left = std::max(0.0f, 1.0f - t);
            if (engine::Object* r = rect.get()) r->setLocalPosition({from.x * left, from.y * left, from.z});
        })
        .setOnComplete([glow, fn = std::move(onComplete)] {
            if (fn) fn();
            if (engine::Object* g = glow.get()) g->setActive(false);
        });
}
