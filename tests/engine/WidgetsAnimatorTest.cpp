/*
 * Checks how Animator turns elapsed time into poses on a target object, and how ParticleEmitter
 * spawns, ages and drops particles. Each test builds its own World, so no objects carry over. Time
 * moves in two ways: world.advance() drives everything through the world, while
 * animator->advance() steps one animator directly by an exact amount. The emitter tests seed the
 * shared Random first, so that random draws repeat from run to run.
 */
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

TEST(Animator, OneShotStatePlaysToTheEndAndFinishesOnce) {
    World world;
    auto* target = world.instantiate<Object>("ball");
    auto* animator = target->addChild<Animator>();
    std::vector<float> times;
    // The callback gets the target and a normalised time from 0 to 1, not seconds. No target was
    // set, so the animator poses its parent.
    animator->addState("drop", 0.5f, false, [&](Object& o, float t) {
        EXPECT_EQ(&o, target);
        times.push_back(t);
    });
    std::vector<std::string> finished;
    animator->StateFinishedEvent.add([&](const std::string& s) { finished.push_back(s); });

    ASSERT_TRUE(animator->play("drop"));
    EXPECT_TRUE(animator->isPlaying("drop"));
    world.advance(0.25);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 0.02f);
    // This runs far past the 0.5 s duration, so the time has to clamp at 1 and the finish be
    // reported once.
    world.advance(1);
    EXPECT_EQ(finished, (std::vector<std::string>{"drop"}));
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(animator->currentState(), "drop");
    EXPECT_EQ(animator->normalizedTime(), 1);
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times.back(), 1);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]);

    EXPECT_FALSE(animator->play("missing"));
    EXPECT_EQ(animator->currentState(), "drop");
}

TEST(Animator, LoopingStateWrapsAndNeverFinishes) {
    World world;
    auto* animator = world.instantiate<Object>()->addChild<Animator>();
    animator->addState("idle", 0.5f, true, [](Object&, float) {});
    int finished = 0;
    animator->StateFinishedEvent.add([&](const std::string&) { ++finished; });
    animator->play("idle");
    // 1.25 s of a 0.5 s state is 2.5 rounds: two completed loops and a normalised time of 0.5.
    animator->advance(1.25f);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4);
    EXPECT_EQ(animator->completedLoops(), 2);
    EXPECT_TRUE(animator->isPlaying("idle"));
    EXPECT_EQ(finished, 0);

    // If a disabled animator still ran, the world's 0.1 s would add 0.2 to the normalised time.
    animator->setEnabled(false);
    world.advance(0.1);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4);
}

TEST(Animator, KeyframesInterpolateEachChannelTheySet) {
    World world;
    auto* image = world.instantiate<Image>("star");
    auto* animator = image->addChild<Animator>();
    Animator::Keyframe a, b, c;
    a.time = 0;
    a.position = Vec3{0, 0, 0};
    a.alpha = 1;
    b.time = 1;
    b.position = Vec3{100, 50, 0};
    b.alpha = 0;
    c.time = 0.5f;
    c.scale = Vec3{2, 2, 1};
    // The keys arrive out of time order. Their times are fractions of the 2 s duration, so 1 s of
    // play lands at 0.5, halfway between a and b: x 50, y 25, alpha 0.5.
    animator->addState("pop", 2, false, std::vector<Animator::Keyframe>{b, c, a});
    animator->setDefaultState("pop");

    world.tick(0);  // start() plays the default state
    ASSERT_TRUE(animator->isPlaying("pop"));
    animator->advance(1);
    EXPECT_NEAR(image->localPosition().x, 50, 1e-3);
    EXPECT_NEAR(image->localPosition().y, 25, 1e-3);
    EXPECT_NEAR(image->alpha(), 0.5f, 1e-4);
    EXPECT_EQ(image->localScale().x, 2);  // a single key holds its value

    // A destroyed target is simply no longer posed.
    auto* other = world.instantiate<Object>("other");
    animator->setTarget(other);
    other->destroy();
    animator->play("pop");
    animator->advance(0.5f);
}

TEST(ParticleEmitter, BurstsRespectTheMaximumAndParticlesAge) {
    Random::seed(7);
    World world;
    auto* emitter = world.instantiate<ParticleEmitter>();
    emitter->setMaxParticles(20);
    emitter->setLifetime(1);
    // With no start speed, gravity alone moves the particles and the fall can be computed.
    emitter->setStartSpeed(0);
    emitter->setGravity({0, -100});
    emitter->setStartColor({1, 1, 1, 1});
    emitter->setEndColor({1, 1, 1, 0});
    emitter->burst(50);
    EXPECT_EQ(emitter->particles().size(), 20u);
    EXPECT_FALSE(emitter->isPlaying());

    world.advance(0.5);
    const auto& p = emitter->particles().front();
    // Falls 0.5·g·t² = 12.5 px in half a second (within the per-frame integration error).
    EXPECT_NEAR(p.position.y, -12.5f, 1.0f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    world.advance(0.6);
    EXPECT_TRUE(emitter->particles().empty());
    EXPECT_FALSE(emitter->isAlive());
}

TEST(ParticleEmitter, EmitsAtItsRateWhilePlaying) {
    Random::seed(7);
    World world;
    auto* emitter = world.instantiate<ParticleEmitter>();
    emitter->setEmissionRate(30);
    // Particles outlive the 2 s simulated here, so the count equals the number emitted.
    emitter->setLifetime(10);
    emitter->setStartSpeed(50, 100);
    emitter->setDirection(90, 60);
    emitter->play();
    world.advance(1);
    EXPECT_NEAR(static_cast<double>(emitter->particles().size()), 30, 1);
    for (const auto& p : emitter->particles()) EXPECT_GT(p.velocity.y, 0);  // within 30° of straight up

    // Stopping ends emission only: living particles stay and keep isAlive() true.
    emitter->stop();
    const auto count = emitter->particles().size();
    world.advance(1);
    EXPECT_EQ(emitter->particles().size(), count);
    EXPECT_TRUE(emitter->isAlive());
}
