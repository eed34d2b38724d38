/*
 * Runs the celebration as one timed sequence: sparks and centre piece start together, the centre
 * piece shrinks after a hold, and the object then switches itself off. Either widget may be
 * missing; the sequence lasts three seconds in both cases.
 */
#include "locations/RankUpExplosion.h"

#include "engine/Tween.h"
#include "engine/widgets/ParticleEmitter.h"

RankUpExplosion::RankUpExplosion(std::string name) : engine::Object(std::move(name)) {}

void RankUpExplosion::explode() {
    engine::Tween::cancel(this);
    // A shrink left from an earlier run would otherwise fight the new growth over the same scale.
    if (_rankUpText != nullptr) engine::Tween::cancel(_rankUpText);
    setActive(true);
    if (_particleSystem != nullptr) {
        _particleSystem->setActive(true);
        _particleSystem->clear();
        _particleSystem->burst(kSparks);
    }
    if (_rankUpText != nullptr) {
        _rankUpText->setLocalScale(0);
        engine::Tween::scale(_rankUpText, engine::Vec3::one(), kGrowSeconds)
            .setEase(engine::EaseType::EASE_OUT_ELASTIC);
        // The delay counts from the start: growth ends at 1.0 s, the piece holds until 1.5 s and
        // is gone at 2.0 s.
        engine::Tween::scale(_rankUpText, engine::Vec3{0, 0, 0}, kShrinkSeconds)
            .setDelay(kShrinkDelaySeconds)
            .setEase(engine::EaseType::EASE_IN_BACK)
            .setOnComplete([self = refAs<RankUpExplosion>()] {
                // The burst may be destroyed before the shrink ends, so it is looked up again
                // here.
                if (RankUpExplosion* burst = self.get())
                    engine::Timer::after(burst, kOffAfterShrinkSeconds, [burst] { burst->setActive(false); });
            });
    } else {
        engine::Timer::after(this, kShrinkDelaySeconds + kShrinkSeconds + kOffAfterShrinkSeconds,
                             [this] { setActive(false); });
    }
}
