// World tick cost with a realistic crowd: 5,000 objects in a shallow tree and 2,000 running tweens.
#include "engine/Tween.h"
#include "engine/World.h"

#include <benchmark/benchmark.h>

namespace {

// Writes its rotation on each update, so the tick always has changed transforms to deal with.
struct Spinner : engine::Object {
    void update() override {
        auto e = localEulerAngles();
        e.z += 1.0f;
        setLocalEulerAngles(e);
    }
};

void BM_WorldTick(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int tweens = static_cast<int>(state.range(1));
    engine::World world;
    std::vector<engine::Object*> all;
    // Each group is one parent and 49 spinners: 5000 objects make 100 groups. Fewer than 50 would
    // leave the list empty, and the modulo below needs it filled.
    for (int g = 0; g < objects / 50; ++g) {
        auto* group = world.instantiate<engine::Object>("group");
        all.push_back(group);
        for (int i = 0; i < 49; ++i) all.push_back(group->addChild<Spinner>());
    }
    for (int t = 0; t < tweens; ++t) {
        // Endless back-and-forth tweens keep the load constant however many ticks run.
        engine::Tween::move(all[t % all.size()], {100, 100, 0}, 1.0).setRepeat(-1).setPingPong().setEase(engine::EaseType::EASE_OUT_QUAD);
    }
    world.tick(1.0 / 60);
    for (auto _ : state) {
        world.tick(1.0 / 60);
    }
    // The inverted rate is time divided by ticks times objects: a 500 µs tick over 5000 objects
    // gives 100 ns, held in seconds.
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_WorldTick)->Args({5000, 2000})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
