#pragma once

#include "engine/platform/AppInfo.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace engine {

class DesktopAppInfo : public AppInfo {
public:
    // Receives only URLs that passed isOpenableUrl().
    using UrlOpener = std::function<bool(const std::string& url)>;

    // An empty override means the XDG location (see resolveDataDirectory).
    explicit DesktopAppInfo(std::filesystem::path dataDirectoryOverride = {});

    std::string version() const override;
    // Created with mode 0700, missing parents included, on the first call.
    std::filesystem::path dataDirectory() override;
    int targetFrameRate() const override { return _targetFrameRate; }
    void setTargetFrameRate(int framesPerSecond) override { _targetFrameRate = framesPerSecond; }
    int sleepTimeout() const override { return _sleepTimeout; }
    void setSleepTimeout(int seconds) override { _sleepTimeout = seconds; }
    bool openURL(const std::string& url) override;

    // Tests put a recorder here so nothing is launched; an empty opener restores xdg-open.
    void setUrlOpener(UrlOpener opener);

    // The override when given, else $XDG_DATA_HOME/velmora-keno (absolute values only, as XDG asks),
    // else $HOME/.local/share/velmora-keno, else the same under the account's home from the password
    // database. Always absolute.
    static std::filesystem::path resolveDataDirectory(const std::filesystem::path& dataDirectoryOverride);
    // Starts xdg-open with the URL as its only argument, no shell involved; the child is reaped off the
    // calling thread.
    static bool launchWithXdgOpen(const std::string& url);

private:
    std::filesystem::path _dataDirectory;
    std::mutex _dataDirectoryMutex;
    // Stays false after a failed attempt so the next call tries again.
    bool _dataDirectoryReady = false;
    int _targetFrameRate = 60;
    int _sleepTimeout = kSleepSystemSetting;
    std::mutex _openerMutex;
    UrlOpener _opener;
};

}  // namespace engine
