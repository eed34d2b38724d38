// The store's two hot paths: crediting a paid pack (one device transaction with the profile, the

#include "BenchSupport.h"
// ledger entry and the server record) and logging one analytics event to analytics.jsonl.
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AnalyticsLog.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/platform/SqlitePreferences.h"
#include "engine/platform/Store.h"
#include "goals/DailyGoalManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsAndroid.h"
#include "store/AnalyticsEvents.h"
#include "store/AnalyticsManager.h"
#include "store/IAPManager.h"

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

// Call this once the timing loop has ended, since it reads the whole sample list; a percentile of
// 1.0 gives the slowest sample.
void report(benchmark::State& state, std::vector<double>& micros) {
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

// A store whose every payment the benchmark hands in itself.
struct BenchStore : engine::Store, engine::StoreController {
    // Null until initialize() hands a listener over. The benchmark calls through it with no null
    // check, so the game must have initialised the store by then.
    engine::StoreListener* listener = nullptr;
    void initialize(engine::StoreListener* l, const std::vector<std::string>&) override { listener = l; }
    // Starting a purchase delivers nothing, so a payment arrives only when the benchmark calls
    // ProcessPurchase itself.
    void initiatePurchase(const std::string&) override {}
    void confirmPendingPurchase(const engine::StoreProduct&) override {}
    std::vector<std::string> productIds() const override { return {}; }
};

void BM_CreditTransaction(benchmark::State& state) {
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
    bench::TempDir dir("keno-bench-store");
    engine::SqlitePreferences prefs(dir.file("prefs.db"));
    engine::Preferences::ScopedInstance scopedPrefs(&prefs);
    engine::ManualClock clock;
    engine::ScopedClock scopedClock(&clock);
    engine::World world;
    // Singletons outlive this function, so they are dropped here to keep an earlier run's state
    // out of the figures. The temporary preferences are already the current ones at this point.
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    IAPManager::resetInstance();
    // A server that takes every record, as it does when the network is up: the outbox stays short.
    engine::FakeHttpClient http(world.dispatcher());
    http.setHandler([](const engine::HttpRequest&) {
        return std::optional<engine::HttpResponse>(
            engine::FakeHttpClient::finished(200, R"({"success":true})"));
    });
    VelmoraWebServices::instance()->setHttpClient(&http);
    BenchStore store;
    // Must come before the game is instantiated: the listener used below reaches the store through
    // initialize().
    engine::Store::setInstance(&store);
    velmora::system::MainGame::Content content;
    IAPContext pack;
    pack._sku = "coins2";
    pack._iaptype = CurrencyContext::CurrencyType::COINS;
    pack._cost = 4.99f;
    // Two entries of the same currency, so one purchase lists 5000 + 1000 = 6000 coins in two
    // parts.
    pack._currencies = {{CurrencyContext::CurrencyType::COINS, 5000},
                        {CurrencyContext::CurrencyType::COINS, 1000}};
    content.iaps = {pack};
    world.instantiate<velmora::system::MainGame>(content);
    world.tick(1.0 / 60);
    velmora::data::UserInfo::instance()->setLoggedIn(true);
    // The store passes itself as the controller too, as BenchStore implements both interfaces.
    store.listener->OnInitialized(&store);

    // A ledger already at its full length, as after years of buying.
    for (int i = 0; i < static_cast<int>(IAPManager::kLedgerSize); ++i) {
        // Order ids are unique, and the "warm" prefix keeps them apart from the timed "bench"
        // ones, so no timed order repeats one already in the ledger.
        engine::StoreProduct product{"coins2", "GPA.warm." + std::to_string(i), "{}"};
        store.listener->ProcessPurchase(product);
        world.tick(1.0 / 60);
    }
    world.tick(1.0 / 60);

    std::vector<double> micros;
    int order = 0;
    for (auto _ : state) {
        engine::StoreProduct product{"coins2", "GPA.bench." + std::to_string(order++), "{}"};
        // The player's own purchase: a caller waiting, its overlay up.
        state.PauseTiming();
        IAPManager::instance()->initiatePurchase(pack, nullptr, nullptr);
        state.ResumeTiming();
        // The library reports an average per iteration, while percentiles need each call's own
        // time. This clock covers ProcessPurchase alone; building the product string falls only in
        // the library's figure.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.listener->ProcessPurchase(product));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // The frame that follows a purchase is run with the timer paused, so its work counts in
        // neither figure.
        state.PauseTiming();
        world.tick(1.0 / 60);
        state.ResumeTiming();
    }
    report(state, micros);
    state.counters["unsent"] = static_cast<double>(IAPManager::instance()->unsentPurchases());
    // The client and the store are locals, so the singletons must let go of them before this
    // function returns.
    VelmoraWebServices::instance()->setHttpClient(nullptr);
    IAPManager::resetInstance();
    engine::Store::setInstance(nullptr);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
}
// The fixed count gives the percentiles 2000 samples, which leaves about 20 above p99.
BENCHMARK(BM_CreditTransaction)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LogEvent(benchmark::State& state) {
    bench::TempDir dir("keno-bench-store");
    engine::ManualClock clock;
    engine::ScopedClock scopedClock(&clock);
    engine::AnalyticsLog log(dir.file("analytics.jsonl"));
    // One log object serves as both services. It is a local, so both pointers are cleared at the
    // end.
    engine::AnalyticsService::setInstance(&log);
    engine::AttributionService::setInstance(&log);
    AnalyticsManager::resetInstance();
    AnalyticsManager::instance()->install(std::make_unique<AnalyticsAndroid>());
    std::vector<double> micros;
    int coins = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The rising coin count gives each event a different value, 0 to 19999 over the run.
        AnalyticsEvents::collectedBonus(coins++, 12);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, micros);
    AnalyticsManager::resetInstance();
    engine::AnalyticsService::setInstance(nullptr);
    engine::AttributionService::setInstance(nullptr);
}
BENCHMARK(BM_LogEvent)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
