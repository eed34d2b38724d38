#pragma once

#include "engine/platform/DeviceInfo.h"

#include <optional>
#include <string>

namespace engine {

// The machine under the desktop host. Model, OS and memory are read once; the window sets the rest.
class DesktopDeviceInfo : public DeviceInfo {
public:
    DesktopDeviceInfo();

    std::string deviceModel() const override { return _deviceModel; }
    std::string operatingSystem() const override { return _operatingSystem; }
    int systemMemorySize() const override { return _systemMemorySize; }
    float dpi() const override { return _dpi; }
    int screenWidth() const override { return _screenWidth; }
    int screenHeight() const override { return _screenHeight; }
    // The whole screen unless a safe area was set.
    ScreenRect safeArea() const override;
    std::string deviceUniqueIdentifier() const override { return _deviceUniqueIdentifier; }

    void setDpi(float dpi) { _dpi = dpi; }
    void setScreenSize(int width, int height);
    void setSafeArea(ScreenRect area) { _safeArea = area; }
    void clearSafeArea() { _safeArea.reset(); }
    void setDeviceUniqueIdentifier(std::string id) { _deviceUniqueIdentifier = std::move(id); }

    // Parses the MemTotal line of /proc/meminfo text; zero when absent.
    static int memoryMegabytesFromMeminfo(const std::string& meminfo);

private:
    std::string _deviceModel;
    std::string _operatingSystem;
    int _systemMemorySize = 0;
    float _dpi = 96.0f;
    // The reference landscape canvas until the window reports its real size.
    int _screenWidth = 2208;
    int _screenHeight = 1242;
    std::optional<ScreenRect> _safeArea;
    std::string _deviceUniqueIdentifier;
};

}  // namespace engine
