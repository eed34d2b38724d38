#pragma once

#include "ProfileTestFixture.h"

#include "engine/Json.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/FakeHttpClient.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Reports version 1.4.2 (version number 142) and opens nothing.
class VersionedAppInfo : public engine::AppInfo {
public:
    std::string version() const override { return "1.4.2"; }
    std::filesystem::path dataDirectory() override { return std::filesystem::temp_directory_path(); }
    int targetFrameRate() const override { return 60; }
    void setTargetFrameRate(int) override {}
    int sleepTimeout() const override { return kSleepSystemSetting; }
    void setSleepTimeout(int) override {}
    bool openURL(const std::string&) override { return false; }
};

// The profile against a scripted game server reached through VelmoraWebServices. The server keeps
// one document, answers every save as the real one does when it takes or refuses a copy, and can be
// made unreachable.
class PersistenceTest : public ProfileTest {
protected:
    struct Server {
        std::optional<engine::Json> player;
        bool reachable = true;
        bool refuseSaves = false;
        std::vector<engine::Json> saves;
        int restores = 0;
        // Whether the device still had its "UserInfo" key when each restore request went out.
        std::vector<bool> deviceCopyAtRestore;
    };

    void SetUp() override {
        ProfileTest::SetUp();
        engine::AppInfo::setInstance(&app);
        VelmoraWebServices::resetInstance();
        VelmoraWebServices::instance()->setHttpClient(&http);
        VelmoraWebServices::instance()->setBaseUrl("http://127.0.0.1:9");
        http.setHandler([this](const engine::HttpRequest& r) { return answer(r); });
    }
    void TearDown() override {
        VelmoraWebServices::resetInstance();
        engine::AppInfo::setInstance(nullptr);
        ProfileTest::TearDown();
    }

    std::optional<engine::HttpResponse> answer(const engine::HttpRequest& r) {
        using engine::FakeHttpClient;
        if (r.url.find("/users/") == std::string::npos) return std::nullopt;
        if (!server.reachable) return FakeHttpClient::failed("connection refused");
        if (r.method == "GET") {
            ++server.restores;
            server.deviceCopyAtRestore.push_back(prefs.hasKey(velmora::data::UserInfo::kUserInfoKey));
            if (!server.player)
                return FakeHttpClient::finished(404, R"({"success":false,"error":"no profile"})");
            return FakeHttpClient::finished(
                200, engine::dumpJson(engine::Json{{"success", true}, {"player", *server.player}}));
        }
        if (r.method == "PUT") {
            std::optional<engine::Json> document = engine::parseJson(r.body);
            server.saves.push_back(document ? *document : engine::Json());
            if (server.refuseSaves)
                return FakeHttpClient::finished(200, R"({"success":false,"error":"stale"})");
            server.player = server.saves.back();
            return FakeHttpClient::finished(200, R"({"success":true})");
        }
        return std::nullopt;
    }

    // Lets the replies reach the game thread.
    void deliver() { world.advanceFrames(3); }

    // A whole document: the initial values with the given fields over them.
    static engine::Json document(const engine::Json& fields) {
        velmora::data::UserInfo profile;
        profile.readJson(fields);
        return profile.toJson();
    }
    void putDeviceCopy(const engine::Json& fields) {
        prefs.setString(velmora::data::UserInfo::kUserInfoKey, engine::dumpJson(document(fields)));
    }
    engine::Json deviceCopy() {
        std::optional<engine::Json> stored = engine::parseJson(savedDocument());
        return stored ? *stored : engine::Json();
    }

    // Runs restore to its end; returns how often its completion ran.
    int restore() {
        int completions = 0;
        user().restore([&completions] { ++completions; });
        deliver();
        return completions;
    }

    VersionedAppInfo app;
    engine::World world;
    engine::FakeHttpClient http{world.dispatcher()};
    Server server;
};
