#include "engine/Tween.h"
#include "engine/TweenTargets.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {
struct Fader : Object, AlphaTarget {
    float a = 1;
    float alpha() const override { return a; }
    void setAlpha(float v) override { a = v; }
};
}  // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseTypeCount; ++i) {
        const auto type = static_cast<EaseType>(i);
        SCOPED_TRACE(toString(type));
        EXPECT_FLOAT_EQ(ease(type, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(ease(type, 1.0f), 1.0f);
        EXPECT_EQ(easeFromName(toString(type)), type);
    }
    EXPECT_EQ(easeFromName("ease-out-quad"), EaseType::EASE_OUT_QUAD);
    EXPECT_EQ(easeFromName("EASE_IN_BACK"), EaseType::EASE_IN_BACK);
    EXPECT_FALSE(easeFromName("wobble").has_value());
    // Shapes that callers rely on: in-back dips below zero, out-elastic overshoots, out-quad leads.
    EXPECT_LT(ease(EaseType::EASE_IN_BACK, 0.2f), 0.0f);
    EXPECT_GT(ease(EaseType::EASE_OUT_ELASTIC, 0.15f), 1.0f);
    EXPECT_FLOAT_EQ(ease(EaseType::EASE_OUT_QUAD, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(ease(EaseType::EASE_IN_OUT_QUAD, 0.5f), 0.5f);
}

TEST(Tween, ValueTweenRunsItsDurationAfterTheDelay) {
    World world;
    auto* owner = world.instantiate<Object>();
    std::vector<float> values;
    int completed = 0;
    Tween::value(owner, 10.0f, 20.0f, 0.5)
        .setDelay(0.25)
        .setOnUpdate([&](float v) { values.push_back(v); })
        .setOnComplete([&] { ++completed; });
    world.advance(0.25);
    EXPECT_TRUE(values.empty() || values.front() == 10.0f);
    world.advance(0.25);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), 15.0f, 0.4f);
    EXPECT_EQ(completed, 0);
    world.advance(0.25);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(values.back(), 20.0f);
    EXPECT_FALSE(Tween::isTweening(owner));
}

TEST(Tween, TimerFiresOnTheFrameItsTimeIsUp) {
    World world;
    auto* owner = world.instantiate<Object>();
    std::int64_t firedAt = -1;
    Timer::after(owner, 1.0, [&] { firedAt = world.time().frameCount; });
    world.advanceFrames(59);
    EXPECT_EQ(firedAt, -1);
    world.advanceFrames(1);
    EXPECT_EQ(firedAt, 59);  // the 60th frame (frameCount counts from 0)

    // Zero-length timers fire on the next tween phase, never synchronously.
    bool zero = false;
    Timer::after(owner, 0.0, [&] { zero = true; });
    EXPECT_FALSE(zero);
    world.tick(1.0 / 60);
    EXPECT_TRUE(zero);
}

TEST(Tween, TimerThatSchedulesAnotherTimer) {
    World world;
    auto* owner = world.instantiate<Object>();
    std::vector<std::int64_t> frames;
    Timer::after(owner, 0.5, [&] {
        frames.push_back(world.time().frameCount);
        Timer::after(owner, 0.5, [&] { frames.push_back(world.time().frameCount); });
    });
    world.advance(1.1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1] - frames[0], 30);
}

TEST(Tween, TransformTweensStartFromTheCurrentValueAfterTheDelay) {
    World world;
    auto* o = world.instantiate<Object>();
    o->setLocalPosition(0, 0);
    Tween::move(o, {100, 50, 0}, 0.5).setDelay(0.5).setEase(EaseType::EASE_OUT_QUAD);
    o->setLocalPosition(20, 0);  // moved before the delay ends: the tween starts from here
    world.advance(0.5);
    world.tick(1.0 / 60);
    EXPECT_GT(o->localPosition().x, 20);
    EXPECT_LT(o->localPosition().x, 30);
    world.advance(0.6);
    EXPECT_EQ(o->localPosition(), (Vec3{100, 50, 0}));

    Tween::scale(o, {2, 2, 2}, 0.2);
    Tween::rotateZ(o, 90, 0.2);
    world.advance(0.3);
    EXPECT_EQ(o->localScale(), (Vec3{2, 2, 2}));
    EXPECT_FLOAT_EQ(o->localEulerAngles().z, 90);

    auto* f = world.instantiate<Fader>();
    Tween::alpha(f, 0, 0.2);
    world.advance(0.3);
    EXPECT_FLOAT_EQ(f->a, 0);
    EXPECT_FALSE(Tween::alpha(o, 0, 1).valid());  // plain objects have no alpha
}

TEST(Tween, RepeatAndPingPong) {
    World world;
    auto* o = world.instantiate<Object>();
    int completes = 0;
    std::vector<float> ends;
    float last = 0;
    Tween::value(o, 0.0f, 1.0f, 0.1).setRepeat(3).setPingPong().setOnUpdate([&](float v) { last = v; }).setOnComplete([&] {
        ++completes;
    });
    world.advance(0.1);
    ends.push_back(last);
    world.advance(0.1);
    ends.push_back(last);
    world.advance(0.15);
    EXPECT_EQ(completes, 1);
    EXPECT_NEAR(ends[0], 1.0f, 0.2f);
    EXPECT_NEAR(ends[1], 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(last, 1.0f);

    int forever = 0;
    auto h = Tween::value(o, 0.0f, 1.0f, 0.05).setRepeat(-1).setOnComplete([&] { ++forever; });
    world.advance(1.0);
    EXPECT_TRUE(h.isActive());
    h.cancel();
    EXPECT_FALSE(h.isActive());
    EXPECT_EQ(forever, 0);
}

TEST(Tween, CancelByOwnerIdAndName) {
    World world;
    auto* a = world.instantiate<Object>();
    auto* b = world.instantiate<Object>();
    int fired = 0;
    auto inc = [&] { ++fired; };
    Timer::after(a, 0.1, inc);
    Timer::after(a, 0.1, inc);
    auto byId = Timer::after(b, 0.1, inc);
    Timer::after(b, 0.1, inc).setName("wiggle");
    Timer::after(nullptr, 0.1, inc).setName("wiggle");
    Timer::after(b, 0.1, inc);  // the only survivor

    Tween::cancel(a);
    Tween::cancel(byId.id());
    Tween::cancelByName("wiggle");
    EXPECT_FALSE(Tween::isTweening(a));
    EXPECT_TRUE(Tween::isTweening(b));
    world.advance(0.2);
    EXPECT_EQ(fired, 1);

    // Cancelling with completion runs it once, and a handle of a finished tween is inert.
    int done = 0;
    auto h = Timer::after(a, 5, [&] { ++done; });
    h.cancel(true);
    h.cancel(true);
    h.setDelay(1).setOnComplete([&] { done += 100; });
    world.advance(0.1);
    EXPECT_EQ(done, 1);
}

TEST(Tween, DeadOwnersNeverCallBack) {
    World world;
    auto* o = world.instantiate<Object>();
    int updates = 0, completes = 0;
    Tween::value(o, 0.0f, 1.0f, 1.0).setOnUpdate([&](float) { ++updates; }).setOnComplete([&] { ++completes; });
    world.advance(0.1);
    const int before = updates;
    o->destroy();
    world.advance(2.0);
    EXPECT_EQ(updates, before);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tween::activeCount(), 0u);
}

TEST(Tween, OwnerDestroyedInsideItsOwnCallback) {
    World world;
    auto* o = world.instantiate<Object>();
    int updates = 0, completes = 0, otherCompletes = 0;
    Tween::value(o, 0.0f, 1.0f, 0.5)
        .setOnUpdate([&](float) {
            ++updates;
            o->destroy();
        })
        .setOnComplete([&] { ++completes; });
    Timer::after(o, 0.1, [&] { ++otherCompletes; });
    world.advance(1.0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(otherCompletes, 0);

    // Destroyed in its own completion: nothing after it runs for that owner.
    auto* p = world.instantiate<Object>();
    int chained = 0;
    Timer::after(p, 0.1, [&] {
        p->destroy();
        Timer::after(p, 0.1, [&] { ++chained; });
    });
    world.advance(0.5);
    EXPECT_EQ(chained, 0);
}
