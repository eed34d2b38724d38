// Headless engine demo: a few objects, a tween, a timer and a fixed-step counter, run on a manual
// clock, printing what happened. It is what `make play` runs until the game itself has a window.
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>

namespace {

class Ball : public engine::Object {
public:
    explicit Ball(int number) : Object(fmt::format("Ball{}", number)), _number(number) {}
    void start() override {
        std::printf("%7.3fs  %s starts\n", time().time, name().c_str());
        setLocalPosition(0, 1200);
        // Ball 3 aims for y=240, waits 0.9 s and falls for 0.8 s, so it lands about 1.7 s after it
        // starts. The completion lambda holds a bare this, so the ball must still exist when the
        // tween ends.
        engine::Tween::moveY(this, 80.0f * static_cast<float>(_number), 0.8)
            .setDelay(0.3 * _number)
            .setEase(engine::EaseType::EASE_OUT_BOUNCE)
            .setOnComplete([this] { std::printf("%7.3fs  %s lands at y=%.0f\n", time().time, name().c_str(), localPosition().y); });
    }

private:
    int _number;
};

// Counts the physics steps the engine makes, not frames, and reports the total only when it is
// destroyed.
class Heartbeat : public engine::Object {
public:
    Heartbeat() : Object("Heartbeat") {}
    void physicsStep() override { ++_steps; }
    void onDestroy() override { std::printf("%7.3fs  heartbeat counted %d physics steps\n", time().time, _steps); }

private:
    int _steps = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Velmora Keno engine demo (headless)"};
    double seconds = 5;
    std::uint64_t seed = 7;
    app.add_option("--seconds", seconds, "game time to run")->check(CLI::Range(0.0, 3600.0));
    app.add_option("--seed", seed, "random seed");
    CLI11_PARSE(app, argc, argv);

    engine::ManualClock clock;
    // The world is declared after the clock and this scope, so it is destroyed before them.
    engine::ScopedClock useClock(&clock);
    engine::Random::seed(seed);

    engine::World world;
    auto* heartbeat = world.instantiate<Heartbeat>();
    world.dontDestroyOnLoad(heartbeat);
    for (int i = 1; i <= 5; ++i) world.instantiate<Ball>(i);

    const int draw = engine::Random::range(1, 81);
    // Both lambdas refer to locals of main, which outlive the frame loop. The inner timer is
    // created when the outer one fires, so its second counts from there: it fires near 3 s, and
    // not at all in a shorter run.
    engine::Timer::after(world.sceneRoot(), 2.0, [&] {
        std::printf("%7.3fs  timer: drew number %d at %s\n", world.time().time, draw, engine::Clock::utcNow().toString().c_str());
        engine::Timer::after(world.sceneRoot(), 1.0, [&] { std::printf("%7.3fs  chained timer fired\n", world.time().time); });
    });

    std::printf("Velmora Keno engine demo: %.1f s of game time at 60 fps\n", seconds);
    // The product is truncated: 5 s gives 300 frames and 0.01 s gives none. The option's cap of
    // 3600 s makes at most 216000, well inside an int.
    const int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; ++f) {
        clock.advanceMs(16);
        world.tick(1.0 / 60);
    }
    std::printf("%7.3fs  done after %lld frames, %zu objects, %zu tweens running\n", world.time().time,
                static_cast<long long>(world.time().frameCount), world.objectCount(), world.tweens().activeCount());
    return 0;
}
