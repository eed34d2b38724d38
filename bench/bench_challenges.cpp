// Timed challenges on the hot path: one reported round (which rebuilds the active set twice) with 20
// challenges of 3 conditions each, alone and with the profile save that follows it, and decoding a
// 256×256 badge picture. Percentiles are reported as
// counters (p50_us, p99_us) from the individual iteration times.

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "goals/TimedChallengeManager.h"
#include "profile/UserInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

engine::Json challenge(int i, std::int64_t now) {
    engine::Json conditions = engine::Json::array();
    for (int c = 0; c < 3; ++c)
        conditions.push_back({{"id", c + 1}, {"minLevel", 5}, {"purchaserType", -1}, {"utcStartAt", now - 1000},
                              {"utcEndAt", now + 86'400'000LL * (c + 1)}, {"tagsExclude", {"churned"}}});
    engine::Json goals = engine::Json::array(), rewards = engine::Json::array();
    const char* events[] = {"spin_count", "spin_and_win_count", "win_amount"};
    for (int level = 0; level < 3; ++level) {
        goals.push_back({{"eventName", events[i % 3]}, {"displayTitle", "Spin {0} Times"}, {"quantity", 1'000'000'000},
                         {"requirementType", "min_bet"}, {"requirementValue", "10"}, {"challengeLevel", level}});
        rewards.push_back({{"itemType", "coins"}, {"quantity", 100}, {"challengeLevel", level}});
    }
    return {{"conditions", conditions}, {"id", "c" + std::to_string(i)}, {"targets", i % 2 ? "Classic, Frontier" : ""},
            {"rewards", rewards}, {"goals", goals}};
}

void reportPercentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// A level-10 player at the table with 20 challenges that count every round and never complete.
struct ReportingTable {
    ReportingTable() {
        velmora::data::UserInfo::resetInstance();
        velmora::data::UserInfo::instance()->setLevel(10);
        manager = world.instantiate<TimedChallengeManager>();
        std::vector<engine::Json> list;
        for (int i = 0; i < 20; ++i) list.push_back(challenge(i, clock.nowUtcMs()));
        manager->applyServerList(list);
        manager->finishStartUp();
    }
    ~ReportingTable() { velmora::data::UserInfo::resetInstance(); }

    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::ManualClock clock;
    engine::ScopedClock useClock{&clock};
    engine::World world;
    TimedChallengeManager* manager = nullptr;
};

void reportRounds(benchmark::State& state, bool withTheNextSave) {
    ReportingTable table;
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        table.manager->tryAddSpinProgress("Classic", 50, 100);
        if (withTheNextSave) velmora::data::UserInfo::instance()->save(false);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, us);
}

void BM_ReportARound(benchmark::State& state) {
    reportRounds(state, false);
}
BENCHMARK(BM_ReportARound)->Iterations(5000);

// The same report followed by the profile save the next bet makes anyway, which now carries the
// report's progress: what the challenges add to a round in all.
void BM_ReportAndTheNextSave(benchmark::State& state) {
    reportRounds(state, true);
}
BENCHMARK(BM_ReportAndTheNextSave)->Iterations(5000);

void BM_DecodeBadge(benchmark::State& state) {
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const std::string png = engine::Texture(256, 256, rgba).encodeToPNG();
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::Texture texture;
        benchmark::DoNotOptimize(texture.loadImage(png));
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
    reportPercentiles(state, us);
}
BENCHMARK(BM_DecodeBadge)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
