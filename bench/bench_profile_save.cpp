// One profile save on the game thread, as the table does it several times a round: the revision, the

#include "BenchSupport.h"
// packed counters and goal state, the document written to SQLite, and on every 25th save the request
// to the server built and handed to the HTTP client.
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/SqlitePreferences.h"
#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {


using bench::percentile;

// A player some weeks in: every location's achievements counted, a few hundred rounds played.
void seasonedProfile(velmora::data::UserInfo& user) {
    static const char* const kPrefixes[] = {"fish", "classic", "neanderthal", "tree",   "space",
                                            "city", "hrodi",   "frontier",    "caravan"};
    static const char* const kSuffixes[] = {"_spins", "_big_win", "_streak", "_red", "_multired"};
    user.finalizeLogin();
    for (const char* prefix : kPrefixes) {
        for (const char* suffix : kSuffixes) user.setAchievement(std::string(prefix) + suffix, 37);
    }
    user.setName("Sunday Player");
    user.setEmail("player@example.com");
    user.setLevel(23);
    user.setCoins(48'250);
    user.setTickets(1'930);
}

template <class Call>
void timeEachCall(benchmark::State& state, engine::World& world, Call&& call) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // The server copies fail on the next frame (no server here); run it outside the timing.
        if (micros.size() % 25 == 0) {
            state.PauseTiming();
            world.tick(1.0 / 60);
            state.ResumeTiming();
        }
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

struct SaveFixture {
    SaveFixture() : prefs(dir.file("prefs.db")), scopedPrefs(&prefs), scopedClock(&clock) {
        engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        seasonedProfile(*velmora::data::UserInfo::instance());
        world.tick(1.0 / 60);
    }
    ~SaveFixture() {
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
    }

    bench::TempDir dir{"keno-bench-save"};
    engine::SqlitePreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs;
    engine::ManualClock clock;
    engine::ScopedClock scopedClock;
    engine::World world;
};

void BM_ProfileSave(benchmark::State& state) {
    SaveFixture fixture;
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    timeEachCall(state, fixture.world, [&] { user->save(false); });
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

// The way a round saves: a money setter notifies the screens and saves.
void BM_ProfileSetCoins(benchmark::State& state) {
    SaveFixture fixture;
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    int coins = user->Coins();
    timeEachCall(state, fixture.world, [&] { user->setCoins(++coins); });
}
BENCHMARK(BM_ProfileSetCoins)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
