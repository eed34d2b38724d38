/*
 * Gives app tests a run of the game they control: time, preferences, analytics and platform calls
 * go to objects the test can read or drive. AppTest resets the singletons before and after each
 * test, so no state passes between tests in one process. Its members are installed while the
 * fixture is built, before SetUp runs, and their declaration order decides what is still alive
 * when another is destroyed. ScriptedLoginServices supplies the login callbacks, either held back
 * for the test to complete or answered at once.
 */
#pragma once

#include "app/Loading.h"
#include "app/LoginManager.h"
#include "app/MainGame.h"
#include "app/PostLoginManager.h"
#include "engine/Clock.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/NativeActivity.h"
#include "goals/DailyGoalManager.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsManager.h"
#include "store/IAPManager.h"
#include "store/RecordingAnalytics.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Records what the back key asks of the platform.
class RecordingActivity : public engine::NativeActivity {
public:
    void moveTaskToBack() override { calls.push_back("moveTaskToBack"); }
    void finish() override { calls.push_back("finish"); }
    std::string secureSettingsDeviceId() const override { return {}; }
    std::vector<std::string> calls;
};

// Loading-screen work the test answers by hand: each call is kept until the test completes it.
struct ScriptedLoginServices {
    int identityCalls = 0;
    std::vector<std::function<void()>> restores;
    // The success callback comes first, the error callback second; the test calls one of them to
    // end the check.
    std::vector<std::pair<std::function<void(wire::VersionCheckAction)>, std::function<void()>>>
        versionChecks;
    std::vector<std::function<void(std::optional<wire::Broadcast>)>> broadcastChecks;

    velmora::system::LoginManager::Services services() {
        velmora::system::LoginManager::Services s;
        // The lambdas hold `this`, so this object must outlive the services and stay where it is
        // once they are handed out.
        s.initIdentity = [this] { ++identityCalls; };
        s.restoreProfile = [this](std::function<void()> done) { restores.push_back(std::move(done)); };
        s.checkVersion = [this](std::function<void(wire::VersionCheckAction)> ok,
                                std::function<void()> error) {
            versionChecks.emplace_back(std::move(ok), std::move(error));
        };
        s.getBroadcast = [this](std::function<void(std::optional<wire::Broadcast>)> done) {
            broadcastChecks.push_back(std::move(done));
        };
        return s;
    }

    // Every call fails or finds nothing at once, as without a network.
    static velmora::system::LoginManager::Services offline() {
        velmora::system::LoginManager::Services s;
        s.initIdentity = [] {};
        // `done` runs before restoreProfile returns, so the caller's next step happens inside its
        // own call.
        s.restoreProfile = [](std::function<void()> done) { done(); };
        s.checkVersion = [](std::function<void(wire::VersionCheckAction)>, std::function<void()> error) {
            error();
        };
        s.getBroadcast = [](std::function<void(std::optional<wire::Broadcast>)> done) { done(std::nullopt); };
        return s;
    }
};

// A fresh run of the game frame: singletons dropped, in-memory preferences, a manual clock, recorded
// analytics and a recording platform activity.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSingletons();
        // Installed after the reset, which drops AnalyticsManager and would take the recorder with
        // it.
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    }
    void TearDown() override {
        // The hooks are set through a static call and are not covered by resetSingletons, so they
        // are emptied separately.
        velmora::system::MainGame::setHudHooks({});
        resetSingletons();
    }

    static void resetSingletons() {
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        AnalyticsManager::resetInstance();
        velmora::system::PostLoginManager::resetInstance();
        IAPManager::resetInstance();
        VelmoraWebServices::resetInstance();
        UUIDManager::resetDevice();
        Loading::resetInstance();
        SoundManager::clearSettingsSource();
    }

    velmora::data::UserInfo& user() { return *velmora::data::UserInfo::instance(); }

    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::ManualClock clock;
    engine::ScopedClock scopedClock{&clock};
    RecordingActivity activity;
    // Declared after `activity`, so the global pointer is cleared before the activity it points to
    // is destroyed.
    struct ActivityScope {
        explicit ActivityScope(engine::NativeActivity* a) { engine::NativeActivity::setInstance(a); }
        ~ActivityScope() { engine::NativeActivity::setInstance(nullptr); }
    } activityScope{&activity};
    // Not owned here. Set in SetUp and not to be used once TearDown has reset the manager.
    RecordingAnalytics* analytics = nullptr;
    // Last, so its objects go first and can still save into the preferences above.
    engine::World world;
};
