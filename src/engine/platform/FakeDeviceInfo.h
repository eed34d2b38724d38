/*
 * Supplies device facts to tests: each getter returns the public field behind it, so an assignment
 * shows on the next call.
 */
#pragma once

#include "engine/platform/DeviceInfo.h"

#include <string>

namespace engine {

// Plain fields a test sets directly.
class FakeDeviceInfo : public DeviceInfo {
public:
    std::string model = "Test Device";
    std::string os = "Test OS 1.0";
    int memoryMB = 4096;
    float screenDpi = 326.0f;
    int width = 2208;
    int height = 1242;
    // Not tied to width and height; a test that changes the screen size must set this too if they
    // should agree.
    ScreenRect safe{0, 0, 2208, 1242};
    std::string uniqueId;

    std::string deviceModel() const override { return model; }
    std::string operatingSystem() const override { return os; }
    int systemMemorySize() const override { return memoryMB; }
    float dpi() const override { return screenDpi; }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    ScreenRect safeArea() const override { return safe; }
    std::string deviceUniqueIdentifier() const override { return uniqueId; }
};

}  // namespace engine
