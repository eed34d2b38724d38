/*
 * Puts a complete table under test control: clock, preferences, app info, analytics, log and a
 * small bonus game are versions that can be steered or read back. SetUp resets the singletons,
 * builds the popup and ad managers and then the table, and starts recording states before the
 * first frame runs. Tests open a room, pick numbers, fix the odds or a win where chance must not
 * decide, and call playRound, which steps frames until picking resumes. TearDown puts back the log
 * sink and clears the app info, while the clock and preference scopes end with the fixture's
 * members.
 */
#pragma once

#include "engine/Assets.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "goals/TimedChallengeManager.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "locations/LocationContext.h"
#include "locations/LocationContextExtensions.h"
#include "locations/minigames/MiniGame.h"
#include "profile/UserInfo.h"
#include "store/AdManager.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Remembers the screen-sleep requests; everything else is inert.
class SleepRecordingAppInfo : public engine::AppInfo {
public:
    std::string version() const override { return "1.0.0"; }
    std::filesystem::path dataDirectory() override { return std::filesystem::temp_directory_path(); }
    int targetFrameRate() const override { return 60; }
    void setTargetFrameRate(int) override {}
    int sleepTimeout() const override { return _sleep; }
    void setSleepTimeout(int seconds) override { _sleep = seconds; }
    bool openURL(const std::string&) override { return false; }

private:
    // Begins as the system setting, so a test sees another value only after a request.
    int _sleep = kSleepSystemSetting;
};

// Counts profile writes, so a test can tell the saves apart from the rounds in UserInfo::Plays.
class SaveCountingPreferences : public engine::Preferences {
public:
    int getInt(const std::string& key, int defaultValue = 0) override {
        return _values.getInt(key, defaultValue);
    }
    void setInt(const std::string& key, int value) override { _values.setInt(key, value); }
    std::string getString(const std::string& key, const std::string& defaultValue = "") override {
        return _values.getString(key, defaultValue);
    }
    void setString(const std::string& key, const std::string& value) override {
        // Only writes under the profile key count; other keys are stored without being counted.
        if (key == velmora::data::UserInfo::kUserInfoKey) ++profileWrites;
        _values.setString(key, value);
    }
    bool hasKey(const std::string& key) override { return _values.hasKey(key); }
    void deleteKey(const std::string& key) override { _values.deleteKey(key); }
    void deleteAll() override { _values.deleteAll(); }
    void save() override {}

    int profileWrites = 0;

private:
    engine::MemoryPreferences _values;
};

// A bonus game that pays a fixed amount a second after it opens.
class TinyBonusGame : public MiniGame {
public:
    static constexpr const char* kAssetPath = "Test/TinyBonusGame";
    // Static because the prefab factory creates the instances, out of the test's reach. SetUp
    // zeroes `opened` but leaves `prize`, so a test that changes the prize has to put it back.
    static inline int opened = 0;
    static inline int prize = 777;

    void init() override {
        MiniGame::init();
        ++opened;
        _totalWinnings = prize;
        // Closes by itself, so a round that opens the game can go on without a tap.
        engine::Timer::after(this, 1.0, [this] { close(); });
    }
};

// The table built from its prefab in a headless world at 60 frames a second, with a popup manager,
// an ad manager, a fresh profile, in-memory preferences, a manual clock and recorded analytics.
class KenoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::seed(20240601);
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        TimedChallengeManager::resetInstance();
        AnalyticsManager::resetInstance();
        // The recorder is handed over to the manager; the raw pointer is kept for reading counts
        // and must not be used after the reset in TearDown.
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
        engine::AppInfo::setInstance(&appInfo);
        // The sink captures this fixture, which is why TearDown must put the previous one back.
        // Messages below WARN are left out of `logged`.
        previousSink = engine::Log::setSink([this](engine::LogLevel level, std::string_view text) {
            if (level >= engine::LogLevel::WARN) logged.emplace_back(text);
        });
        TinyBonusGame::opened = 0;
        // bonusRoom names the same path, which is how its mini game leads to TinyBonusGame.
        engine::Assets::instance().registerPrefab(TinyBonusGame::kAssetPath,
                                                  [] { return std::make_unique<TinyBonusGame>(); });

        popups = world.instantiate<velmora::system::PopupManager>();
        ads = world.instantiate<AdManager>();
        KenoGame::create();
        table = KenoGame::instance();
        // Ends SetUp on failure, since the next line goes through the pointer.
        ASSERT_NE(table, nullptr);
        board = table->kenoBoard();
        ASSERT_NE(board, nullptr);
        stateConnection = engine::ScopedConnection(table->KenoGameStateChangedEvent,
                                                   [this](KenoGameState s) { states.push_back(s); });
        world.advanceFrames(1);
    }

    void TearDown() override {
        stateConnection.disconnect();
        engine::Log::setSink(previousSink);
        engine::AppInfo::setInstance(nullptr);
        engine::Assets::instance().unregisterPrefab(TinyBonusGame::kAssetPath);
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        TimedChallengeManager::resetInstance();
        AnalyticsManager::resetInstance();
    }

    static LocationContext classicRoom(int maxSelects = 10) {
        return LocationContext("Classic", Location::CLASSIC, 1, maxSelects);
    }
    static LocationContext bonusRoom(int maxSelects = 10) {
        LocationContext room("Old Grove", Location::OLD_GROVE, 1, maxSelects);
        room.setMiniGame(MiniGameContext(MiniGameContext::MiniGame::OLD_GROVE, TinyBonusGame::kAssetPath));
        return room;
    }

    velmora::data::UserInfo& user() { return *velmora::data::UserInfo::instance(); }

    void open(const LocationContext& room) {
        table->init(room);
        world.advanceFrames(2);
    }
    void pick(const std::vector<int>& numbers) {
        for (int n : numbers) board->selectNumber(n);
    }
    // Every ball red for every pick count, with and without a powerup.
    void allBallsRed() {
        KenoGameOddsContext odds;
        // The lists are filled to their full length, so the odds are the same whichever entry a
        // round looks up.
        odds.miniGameOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
        odds.miniGameRedOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
        table->setOdds(odds);
    }
    void noRedBalls() {
        KenoGameOddsContext odds;
        odds.miniGameOdds.assign(KenoGameOddsContext::ENTRIES, 0.0f);
        odds.miniGameRedOdds.assign(KenoGameOddsContext::ENTRIES, 0.0f);
        table->setOdds(odds);
    }
    // The next round is arranged to reach `multiplier` (the level-up forced win).
    void forceNextWin(float multiplier) {
        // The profile carries the multiplier and the table the chance of applying it; 1 makes that
        // chance certain.
        user().setForceWin(multiplier);
        table->setForceWinChance(1.0f);
    }

    // Presses play and runs the clock until the table is back to picking; false if it never gets there.
    bool playRound(double limitSeconds = 60) {
        table->play();
        return finishRound(limitSeconds);
    }
    // The state is tested before each frame, so a press that leaves the table in picking returns
    // true at once without moving the clock. The default limit allows about 60 * 60 = 3600 frames,
    // and the last line catches a round that ends on the final one.
    bool finishRound(double limitSeconds = 60) {
        for (double t = 0; t < limitSeconds; t += 1.0 / 60) {
            if (table->state() == KenoGameState::PICKING_NUMBERS) return true;
            world.advanceFrames(1);
        }
        return table->state() == KenoGameState::PICKING_NUMBERS;
    }

    int counter(Location location, const std::string& suffix) {
        const auto& counters = user().AchievementStatsDict();
        auto it = counters.find(LocationContextExtensions::achievementKey(location, suffix));
        // A key that has not been written yet reads as 0, so tests need not seed the counters.
        return it == counters.end() ? 0 : it->second;
    }
    // What the pay table alone gives for the current picks, hits and bet, cut to whole coins. Red
    // balls and powerups are not passed in, so comparing it with currentPayout shows what they
    // added.
    int basePayout() const {
        return static_cast<int>(KenoPayouts::payout(static_cast<int>(board->selectedNumbers().size()),
                                                    static_cast<int>(table->winningNumbers().size()),
                                                    table->currentBetAmount()));
    }

    // Members are destroyed in reverse order, so the order matters: the state connection ends
    // before the world, the world before the preferences and the clock, and each scope before the
    // object it points to.
    engine::ManualClock clock;
    engine::ScopedClock clockScope{&clock};
    SaveCountingPreferences prefs;
    engine::Preferences::ScopedInstance prefsScope{&prefs};
    SleepRecordingAppInfo appInfo;
    engine::Log::Sink previousSink;
    std::vector<std::string> logged;
    RecordingAnalytics* analytics = nullptr;
    engine::World world;
    velmora::system::PopupManager* popups = nullptr;
    AdManager* ads = nullptr;
    KenoGame* table = nullptr;
    KenoBoard* board = nullptr;
    std::vector<KenoGameState> states;
    engine::ScopedConnection stateConnection;
};
