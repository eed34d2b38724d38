#pragma once

#include "app/ContentDirectory.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "profile/UserInfo.h"
#include "ui/Popup.h"
#include "ui/PopupContextLoader.h"
#include "ui/PopupManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Keeps every log line of a test so it can look for the one it expects.
class LogCapture {
public:
    LogCapture() {
        _previous = engine::Log::setSink([this](engine::LogLevel level, std::string_view line) {
            lines.push_back({level, std::string(line)});
        });
    }
    ~LogCapture() { engine::Log::setSink(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;

    bool has(engine::LogLevel level, const std::string& fragment) const {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
            return l.level == level && l.text.find(fragment) != std::string::npos;
        });
    }
    bool hasError(const std::string& fragment) const { return has(engine::LogLevel::ERROR, fragment); }

private:
    engine::Log::Sink _previous;
};

// A popup with the usual layout: a canvas and a root group to fade.
class TestPopup : public velmora::system::Popup {
public:
    explicit TestPopup(std::string name = "TestPopup") : Popup(std::move(name)) {}

    int resets = 0;
    int closes = 0;
    // Whether close() fades out first, as most popups do.
    bool animateClose = false;
    // isForceClosing as seen when close() was called.
    bool forcedAtClose = false;

    void reset() override {
        ++resets;
        Popup::reset();
    }
    void close() override {
        ++closes;
        forcedAtClose = isForceClosing();
        if (!animateClose) {
            Popup::close();
            return;
        }
        engine::Ref<TestPopup> self = refAs<TestPopup>();
        show(false, [self] {
            if (TestPopup* p = self.get()) p->Popup::close();
        });
    }

    static std::unique_ptr<TestPopup> build() {
        auto popup = std::make_unique<TestPopup>();
        auto* canvas = popup->addChild<engine::Canvas>("Canvas");
        popup->addCanvas(canvas);
        auto* root = canvas->addChild<engine::CanvasGroup>("Root");
        popup->setCanvasGroup(root);
        popup->setMainPanel(root->addChild<engine::Object>("MainPanel"));
        return popup;
    }
};

// Another popup class, for requests that name the wrong one.
class OtherPopup : public velmora::system::Popup {
public:
    OtherPopup() : Popup("OtherPopup") {}
};

// A world with a fake device, in-memory preferences, a fresh profile and a popup manager.
class PopupWorld {
public:
    // The shipped popups.json unless given other contexts.
    explicit PopupWorld(
        std::vector<velmora::system::PopupContext> popups =
            velmora::system::PopupContextLoader::loadOrDefaults(ContentDirectory::file("popups.json")),
        int memoryMB = 4096)
        : _prefs(&preferences) {
        device.memoryMB = memoryMB;
        engine::DeviceInfo::setInstance(&device);
        velmora::data::UserInfo::resetInstance();
        manager = world.instantiate<velmora::system::PopupManager>(std::move(popups));
    }
    ~PopupWorld() {
        for (const std::string& path : _registeredPaths) engine::Assets::instance().unregisterPrefab(path);
        velmora::data::UserInfo::resetInstance();
        engine::DeviceInfo::setInstance(nullptr);
    }
    PopupWorld(const PopupWorld&) = delete;
    PopupWorld& operator=(const PopupWorld&) = delete;

    // Registers a prefab for the test's lifetime.
    template <class F>
    void registerPrefab(const std::string& path, F builder) {
        engine::Assets::instance().registerPrefab(
            path, [builder] { return std::unique_ptr<engine::Object>(builder()); });
        _registeredPaths.push_back(path);
    }

    // One frame: the load a first open asked for completes.
    void frame() { world.advanceFrames(1); }

    engine::FakeDeviceInfo device;
    engine::MemoryPreferences preferences;
    engine::World world;
    velmora::system::PopupManager* manager = nullptr;

private:
    engine::Preferences::ScopedInstance _prefs;
    std::vector<std::string> _registeredPaths;
};

// Contexts where every popup's prefab sits under Prefabs/Test/.
inline std::vector<velmora::system::PopupContext> testContexts() {
    auto popups = velmora::system::PopupContextLoader::defaults();
    for (auto& context : popups) context.setFilePath("Prefabs/Test/" + std::to_string(context.popupId()));
    return popups;
}

inline std::string testPath(velmora::system::PopupId id) {
    return "Prefabs/Test/" + std::to_string(static_cast<int>(id));
}
