// Drawing a day of goals and reporting a matched ball, each with the profile save they cause.
#include "app/ContentDirectory.h"
#include "app/GameContent.h"
#include "app/MainGame.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/platform/SqlitePreferences.h"
#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

struct Fixture {
    Fixture() : prefs((std::filesystem::temp_directory_path() / "keno-bench-goals.db").string()) {
        engine::Preferences::setInstance(&prefs);
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        std::vector<std::string> errors;
        GameContent::load(ContentDirectory::path(), content, errors);
        game = std::make_unique<velmora::system::MainGame>(content.mainGameContent());
        velmora::data::UserInfo::instance()->setLevel(12);
        velmora::data::UserInfo::instance()->finalizeLogin();
    }
    ~Fixture() {
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
        game.reset();
        engine::Preferences::setInstance(nullptr);
    }
    engine::SqlitePreferences prefs;
    GameContent content;
    std::unique_ptr<velmora::system::MainGame> game;
};

void BM_GenerateDailyGoalsAndSave(benchmark::State& state) {
    Fixture fixture;
    engine::Random::seed(1);
    for (auto _ : state) DailyGoalManager::instance()->generateDailyGoals();
}
BENCHMARK(BM_GenerateDailyGoalsAndSave)->Unit(benchmark::kMicrosecond);

// One matched ball: the match and range reports of a board number, saving per advanced goal.
void BM_ReportMatchedBall(benchmark::State& state) {
    Fixture fixture;
    int n = 1;
    for (auto _ : state) {
        DailyGoalManager::instance()->tryCompleteGoal("match", Location::CLASSIC);
        DailyGoalManager::instance()->tryCompleteMatchedNumberGoal(n);
        n = n % 80 + 1;
        if (n == 1) {
            state.PauseTiming();
            DailyGoalManager::instance()->generateDailyGoals();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ReportMatchedBall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
