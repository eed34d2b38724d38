// The bonus wheel's stop: how far from the prize slice it comes to rest and how long after the
// press, at the frame rates phones run at. The spin ticks on the physics step, so the figures should
// not move with the frame rate. Counters: max_error_deg, min_s, max_s (press to stop, bounce aside).

#include "app/ContentDirectory.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SqlitePreferences.h"
#include "profile/UserInfo.h"
#include "rewards/BonusSpinWheel.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/RewardCredit.h"
#include "rewards/RewardPopup.h"
#include "rewards/RewardRequest.h"
#include "ui/PopupContextLoader.h"
#include "ui/PopupManager.h"
#include "ui/UpdateComponent.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

BonusSpinWheelContext shippedWheel() {
    std::ifstream in(ContentDirectory::file(BonusSpinWheelContext::FILE_NAME));
    std::stringstream text;
    text << in.rdbuf();
    BonusSpinWheelContext wheel;
    std::vector<std::string> errors;
    BonusSpinWheelContext::parse(text.str(), wheel, errors);
    return wheel;
}

struct SpinFigures {
    double maxError = 0;
    double minSeconds = 1e9;
    double maxSeconds = 0;
};

void runSpins(double fps, int spins, SpinFigures& out) {
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance usePrefs(&prefs);
    velmora::data::UserInfo::resetInstance();
    RewardPopupQueue::clear();
    engine::World world;
    auto* manager = world.instantiate<velmora::system::PopupManager>(
        velmora::system::PopupContextLoader::loadOrDefaults(ContentDirectory::file("popups.json")));
    const BonusSpinWheelContext wheelContext = shippedWheel();
    engine::Random::seed(11);
    for (int spin = 0; spin < spins; ++spin) {
        // Every prize from every part of the wheel, in turn.
        prefs.setInt(BonusSpinWheel::SAVED_WHEEL_REWARD_KEY, spin % BonusSpinWheelContext::SLICE_COUNT);
        BonusWheelPopup::open();
        world.advanceFrames(2, fps);
        auto* popup = manager->getOpenPopup<BonusWheelPopup>(velmora::system::PopupId::BONUS_WHEEL);
        if (popup == nullptr) return;
        BonusSpinWheel* wheel = popup->wheel();
        wheel->setWheelContext(wheelContext);
        wheel->init();
        for (int i = 0; i < 20 * fps && !wheel->interactable(); ++i) world.advanceFrames(1, fps);
        wheel->setWheelAngle(static_cast<float>(spin * 37 % 360));
        const double pressed = world.time().time;
        wheel->onSpinClick();
        while (wheel->_spinUpdateComponent->activeSelf() && world.time().time - pressed < 30)
            world.advanceFrames(1, fps);
        const double seconds = world.time().time - pressed;
        const float target = wheel->rewardIndex() * BonusSpinWheel::DEGREES_PER_SLICE;
        const double error = std::abs(std::remainder(wheel->wheelAngle() - target, 360.0f));
        out.maxError = std::max(out.maxError, error);
        out.minSeconds = std::min(out.minSeconds, seconds);
        out.maxSeconds = std::max(out.maxSeconds, seconds);
        // Let the reward show and take it, and the wheel close.
        for (int i = 0; i < 6 * fps; ++i) world.advanceFrames(1, fps);
        if (auto* reward = manager->getOpenPopup<RewardPopup>(velmora::system::PopupId::REWARDS))
            reward->close();
        for (int i = 0; i < 6 * fps; ++i) world.advanceFrames(1, fps);
    }
    RewardPopupQueue::clear();
}

void BM_WheelStop(benchmark::State& state) {
    const double fps = static_cast<double>(state.range(0));
    SpinFigures figures;
    for (auto _ : state) runSpins(fps, 32, figures);
    state.counters["max_error_deg"] = figures.maxError;
    state.counters["min_s"] = figures.minSeconds;
    state.counters["max_s"] = figures.maxSeconds;
}
BENCHMARK(BM_WheelStop)->Arg(30)->Arg(60)->Arg(144)->Iterations(1)->Unit(benchmark::kMillisecond);

// One reward credit as the collect, the double dip and the wheel make it: flag or prize key, coins and
// the profile, one commit to the device file. Counter p99_ms over the iterations.
void BM_RewardCredit(benchmark::State& state) {
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
    std::string dir = (std::filesystem::temp_directory_path() / "keno-bench-credit-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<double> ms;
    {
        engine::SqlitePreferences prefs(dir + "/prefs.db");
        engine::Preferences::ScopedInstance usePrefs(&prefs);
        velmora::data::UserInfo::resetInstance();
        velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            {
                RewardCredit::Transaction transaction;
                user->setDoubleDipUsed(1);
                user->setCoins(RewardCredit::add(user->Coins(), 105));
                prefs.deleteKey(BonusSpinWheel::SAVED_WHEEL_REWARD_KEY);
            }
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        velmora::data::UserInfo::resetInstance();
    }
    std::filesystem::remove_all(dir);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_RewardCredit)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
