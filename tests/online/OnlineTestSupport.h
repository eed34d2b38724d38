/*
 * Gives the online tests one shared ground: a game-server client that talks to scripted HTTP from
 * a known device. SetUp puts the fakes into the process-wide singletons and then reads the
 * identity; TearDown takes them out again, so no state passes to the next test. A test scripts a
 * reply, calls the service and advances the world a frame, which is when callbacks run.
 */
#pragma once

#include "engine/World.h"
#include "engine/platform/DesktopAppInfo.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "wire/Base64Url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An app whose version text a test chooses and whose URL opener only records.
class TestAppInfo : public engine::DesktopAppInfo {
public:
    std::string versionText = "2.10.1";
    std::vector<std::string> opened;

    std::string version() const override { return versionText; }
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

inline std::string testSecret() {
    std::string bytes;
    // The bytes run 3, 10, 17 up to 31 * 7 + 3 = 220, all different and within one byte.
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(i * 7 + 3);
    return wire::base64UrlEncode(bytes);
}

// A world with scripted HTTP, in-memory preferences holding the device "dev1" and its secret, a fake
// device, an app at version 2.10.1 and a fresh profile; the game-server client talks to
// http://127.0.0.1:8787.
class OnlineTest : public ::testing::Test {
protected:
    static constexpr const char* kServer = "http://127.0.0.1:8787";
    static constexpr const char* kGame = "http://127.0.0.1:8787/games/Velmora%20Keno";

    void SetUp() override {
        engine::DeviceInfo::setInstance(&device);
        engine::AppInfo::setInstance(&app);
        velmora::data::UserInfo::resetInstance();
        VelmoraWebServices::resetInstance();
        services()->setHttpClient(&http);
        services()->setBaseUrl(kServer);
        // The identity lives in statics, and init reads the preferences, so clear first, store the
        // pair next, init last.
        UUIDManager::resetDevice();
        prefs.setString(UUIDManager::DEVICE_IDENTITY_KEY, "dev1");
        prefs.setString(UUIDManager::DEVICE_SECRET_KEY, testSecret());
        ASSERT_TRUE(identity.init());
    }
    void TearDown() override {
        VelmoraWebServices::resetInstance();
        velmora::data::UserInfo::resetInstance();
        UUIDManager::resetDevice();
        // The singletons point at members of this fixture and must let go before those are
        // destroyed.
        engine::AppInfo::setInstance(nullptr);
        engine::DeviceInfo::setInstance(nullptr);
    }

    static VelmoraWebServices* services() { return VelmoraWebServices::instance(); }
    static velmora::data::UserInfo& user() { return *velmora::data::UserInfo::instance(); }
    void frame() { world.advanceFrames(1); }

    engine::World world;
    // Takes the world's dispatcher, so the world must stay declared above it.
    engine::FakeHttpClient http{world.dispatcher()};
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::FakeDeviceInfo device;
    TestAppInfo app;
    UUIDManager identity;
};
