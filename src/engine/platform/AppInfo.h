#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Facts and switches about the running application.
class AppInfo {
public:
    // Values of sleepTimeout() besides a number of seconds.
    static constexpr int kSleepNever = -1;
    static constexpr int kSleepSystemSetting = -2;

    virtual ~AppInfo() = default;

    virtual std::string version() const = 0;
    // Where the game keeps its files; exists once this returns.
    virtual std::filesystem::path dataDirectory() = 0;
    virtual int targetFrameRate() const = 0;
    virtual void setTargetFrameRate(int framesPerSecond) = 0;
    virtual int sleepTimeout() const = 0;
    virtual void setSleepTimeout(int seconds) = 0;
    // Hands an http, https or mailto URL to the system; false when refused or nothing could open it.
    virtual bool openURL(const std::string& url) = 0;

    // The only URLs the game may hand to the system: http://, https:// (with something after the
    // slashes) and mailto:, scheme in any case, no whitespace or control characters anywhere.
    static bool isOpenableUrl(std::string_view url);

    // The installed instance, or a process-wide desktop one when none is. Not owned.
    static AppInfo* instance();
    // nullptr goes back to the default.
    static void setInstance(AppInfo* info);
};

}  // namespace engine
