#pragma once

#include "app/MainGame.h"
#include "engine/platform/FakeHttpClient.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "ui/PopupTestSupport.h"
#include "wire/Base64Url.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The service screens over a popup world: a main-game root for the settings (not in the world, so the
// lobby start-up does not run), a device identity, and a scripted server that answers every request
// with `serverStatus` (0: the connection fails).
class ServiceScreensTest : public ::testing::Test {
protected:
    ServiceScreensTest() {
        game = std::make_unique<velmora::system::MainGame>();
        VelmoraWebServices::resetInstance();
        VelmoraWebServices::instance()->setHttpClient(&http);
        VelmoraWebServices::instance()->setBaseUrl("http://127.0.0.1:8787");
        http.setHandler([this](const engine::HttpRequest&) {
            return serverStatus == 0 ? engine::FakeHttpClient::failed("offline")
                                     : engine::FakeHttpClient::finished(serverStatus, R"({"success":true})");
        });
        UUIDManager::resetDevice();
        w.preferences.setString(UUIDManager::DEVICE_IDENTITY_KEY, "dev1");
        std::string bytes(32, 'k');
        w.preferences.setString(UUIDManager::DEVICE_SECRET_KEY, wire::base64UrlEncode(bytes));
        identity.init();
    }
    ~ServiceScreensTest() override {
        VelmoraWebServices::resetInstance();
        UUIDManager::resetDevice();
    }

    static velmora::data::UserInfo* user() { return velmora::data::UserInfo::instance(); }
    // Account updates (PUT .../messages/{device}) and support messages (POST .../messages/).
    std::vector<engine::FakeHttpClient::SentRequest> sent(const std::string& method) const {
        std::vector<engine::FakeHttpClient::SentRequest> out;
        for (const auto& request : http.requests())
            if (request.request.method == method &&
                request.request.url.find("/messages/") != std::string::npos)
                out.push_back(request);
        return out;
    }
    std::vector<engine::FakeHttpClient::SentRequest> accountUpdates() const { return sent("PUT"); }
    std::vector<engine::FakeHttpClient::SentRequest> supportMessages() const { return sent("POST"); }
    // Lets opens, fades and hides finish.
    void settle(double seconds = 0.6) { w.world.advance(seconds); }

    PopupWorld w;
    engine::FakeHttpClient http{w.world.dispatcher()};
    int serverStatus = 200;
    UUIDManager identity;
    std::unique_ptr<velmora::system::MainGame> game;
};
