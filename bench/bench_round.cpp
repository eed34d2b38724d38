// What a Keno round costs: the pure draw-and-payout kernel (what keno-rtp's Monte Carlo runs per core),
// and one whole round through the table's state machine with its profile saves going to SQLite.

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SqlitePreferences.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "keno-bench-round-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    std::string file(const char* name) const { return (fs::path(_path) / name).string(); }

private:
    std::string _path;
};

// One round of the base game per iteration: draw twenty, count the matches, look the payout up. This
// is what keno-rtp's Monte Carlo runs per core (the set of twenty only; order plays no part in a payout).
KENO_POPCOUNT_CLONES void BM_KernelRound(benchmark::State& state) {
    const int picks = static_cast<int>(state.range(0));
    constexpr int kBet = 10;
    std::vector<int> numbers;
    for (int i = 0; i < picks; ++i) numbers.push_back(1 + i * 3);
    const KenoPayouts::NumberSet picked(numbers);
    std::array<std::int64_t, KenoPayouts::MAX_PICKS + 1> paid{};
    for (int m = 0; m <= picks; ++m) paid[static_cast<std::size_t>(m)] = KenoPayouts::payout(picks, m, kBet);
    KenoPayouts::FastRandom random(0x5eed);
    std::int64_t total = 0;
    for (auto _ : state) {
        const KenoPayouts::NumberSet drawn = KenoPayouts::drawSet(random);
        total += paid[static_cast<std::size_t>(drawn.countCommon(picked))];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rtp_%"] =
        100.0 * static_cast<double>(total) / (static_cast<double>(state.iterations()) * kBet);
}
BENCHMARK(BM_KernelRound)->Arg(1)->Arg(10)->Arg(20);

// The same round with the draw in order (what the table shows ball by ball).
void BM_KernelRoundOrdered(benchmark::State& state) {
    const std::vector<int> numbers = {3, 17, 29, 44, 58, 61, 72, 80, 8, 12};
    const KenoPayouts::NumberSet picked(numbers);
    KenoPayouts::FastRandom random(0x5eed);
    KenoPayouts::Draw draw{};
    int matches = 0;
    for (auto _ : state) {
        matches += KenoPayouts::drawTwenty(random, draw).countCommon(picked);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelRoundOrdered);

// The forced draw (the level-up win): a coin-flip sort of the flags and a draw around the picks.
void BM_KernelForcedRound(benchmark::State& state) {
    const std::vector<int> numbers = {3, 17, 29, 44, 58, 61, 72, 80, 8, 12};
    KenoPayouts::FastRandom random(7);
    KenoPayouts::Draw draw{};
    for (auto _ : state) {
        KenoPayouts::drawForced(random, numbers, 8, draw);
        benchmark::DoNotOptimize(draw);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelForcedRound);

// The game draws through engine::Random (a Mersenne Twister behind a function call).
void BM_KernelRoundEngineRandom(benchmark::State& state) {
    const std::vector<int> numbers = {3, 17, 29, 44, 58, 61, 72, 80, 8, 12};
    const KenoPayouts::NumberSet picked(numbers);
    KenoPayouts::EngineRandom random;
    engine::Random::seed(11);
    KenoPayouts::Draw draw{};
    int matches = 0;
    for (auto _ : state) {
        matches += KenoPayouts::drawTwenty(random, draw).countCommon(picked);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelRoundEngineRandom);

// A whole round: play, twenty balls landing on the game clock at 60 frames a second, payout, red
// balls, experience and level-ups, and every profile save written to a SQLite preference file
// (argument 1) or kept in memory (argument 0, to tell the saves' share from the frames').
void BM_TableRound(benchmark::State& state) {
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
    TempDir dir;
    std::unique_ptr<engine::Preferences> prefs;
    if (state.range(0) != 0) {
        prefs = std::make_unique<engine::SqlitePreferences>(dir.file("prefs.db"));
    } else {
        prefs = std::make_unique<engine::MemoryPreferences>();
    }
    engine::Preferences::ScopedInstance scopedPrefs(prefs.get());
    engine::ManualClock clock;
    engine::ScopedClock scopedClock(&clock);
    engine::Random::seed(42);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    DailyGoalManager::instance()->load();
    {
        engine::World world;
        KenoGame::create();
        KenoGame* table = KenoGame::instance();
        KenoGame::resetKenoGame(true);
        table->init(LocationContext("Classic", Location::CLASSIC, 1, 10));
        for (int n : {4, 15, 23, 42, 56, 67, 71, 80}) table->kenoBoard()->selectNumber(n);
        world.advanceFrames(1);
        velmora::data::UserInfo* user = velmora::data::UserInfo::instance();

        std::int64_t frames = 0;
        double busySeconds = 0;
        for (auto _ : state) {
            if (user->Coins() < 1000) user->setCoins(1'000'000);
            const auto started = std::chrono::steady_clock::now();
            table->play();
            while (table->state() != KenoGameState::PICKING_NUMBERS) {
                world.tick(1.0 / 60.0);
                ++frames;
            }
            busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        const double rounds = static_cast<double>(state.iterations());
        state.SetItemsProcessed(state.iterations());
        state.counters["main_thread_us_per_round"] = rounds > 0 ? busySeconds * 1e6 / rounds : 0;
        state.counters["frames_per_round"] = rounds > 0 ? static_cast<double>(frames) / rounds : 0;
        state.counters["profile_saves_per_round"] =
            rounds > 0 ? static_cast<double>(user->Plays()) / rounds - 1 : 0;
    }
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
}
BENCHMARK(BM_TableRound)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
