#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace engine;

namespace {

// A screen about as busy as the Keno table: rows of buttons, each with a background, icon and label.
void buildScreen(World& world, int buttons) {
    auto* canvas = world.instantiate<Canvas>("Canvas");
    auto* group = canvas->addChild<CanvasGroup>("Group");
    group->stretchToParent();
    for (int i = 0; i < buttons; ++i) {
        auto* b = group->addChild<Button>(fmt::format("b{}", i));
        b->setAnchors({0, 0}, {0, 0});
        b->setSize(100, 60);
        b->setLocalPosition(60.0f + 110.0f * static_cast<float>(i % 20),
                            40.0f + 70.0f * static_cast<float>(i / 20));
        b->addChild<Image>("bg")->stretchToParent();
        b->addChild<Image>("icon")->setSize(40, 40);
        b->addChild<Label>("text", "<b>80</b>")->stretchToParent();
    }
}

void BM_Raycast(benchmark::State& state) {
    World world;
    EventSystem events(world);
    buildScreen(world, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(events.raycast({1000, 600}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(80)->Arg(320);

void BM_TapFrame(benchmark::State& state) {
    World world;
    EventSystem events(world);
    buildScreen(world, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        world.input().pointerDown({1000, 600});
        world.input().pointerUp({1000, 600});
        world.tick(1.0 / 60);
    }
}
BENCHMARK(BM_TapFrame)->Arg(80)->Arg(320);

}  // namespace

BENCHMARK_MAIN();
