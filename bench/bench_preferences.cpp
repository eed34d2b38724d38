#include "engine/platform/SqlitePreferences.h"

#include "BenchSupport.h"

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

// Each call is timed on its own so the tail (journal checkpoints, page allocation) shows up as p99
// instead of vanishing into a mean.
template <class Call>
void timeEachCall(benchmark::State& state, Call&& call) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        call(i++);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

std::string value4k(std::size_t seed) {
    std::string value(4096, '\0');
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + (i * 31 + seed) % 26);
    return value;
}

// The game overwrites the same handful of keys over and over (coins, last bet, settings).
void BM_SqliteSetString4KB_Overwrite(benchmark::State& state) {
    bench::TempDir dir("keno-bench-prefs");
    engine::SqlitePreferences prefs(dir.file("prefs.db"));
    std::vector<std::string> keys;
    for (int k = 0; k < 64; ++k) keys.push_back("key" + std::to_string(k));
    const std::string values[2] = {value4k(1), value4k(2)};
    timeEachCall(state, [&](std::size_t i) { prefs.setString(keys[i % keys.size()], values[i % 2]); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_SqliteSetString4KB_Overwrite)->Unit(benchmark::kMicrosecond);

void BM_SqliteSetString4KB_NewKeys(benchmark::State& state) {
    bench::TempDir dir("keno-bench-prefs");
    engine::SqlitePreferences prefs(dir.file("prefs.db"));
    const std::string value = value4k(3);
    timeEachCall(state, [&](std::size_t i) { prefs.setString("key" + std::to_string(i), value); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_SqliteSetString4KB_NewKeys)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetString4KB(benchmark::State& state) {
    bench::TempDir dir("keno-bench-prefs");
    engine::SqlitePreferences prefs(dir.file("prefs.db"));
    for (int k = 0; k < 64; ++k)
        prefs.setString("key" + std::to_string(k), value4k(static_cast<std::size_t>(k)));
    std::vector<std::string> keys;
    for (int k = 0; k < 64; ++k) keys.push_back("key" + std::to_string(k));
    timeEachCall(state,
                 [&](std::size_t i) { benchmark::DoNotOptimize(prefs.getString(keys[i % keys.size()])); });
}
BENCHMARK(BM_SqliteGetString4KB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
