#pragma once

#include <string>

namespace engine {

// A rectangle in screen pixels, origin at the top left.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// What the game may know about the device it runs on.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    virtual std::string deviceModel() const = 0;
    virtual std::string operatingSystem() const = 0;
    // Megabytes of physical memory; zero when it cannot be told.
    virtual int systemMemorySize() const = 0;
    virtual float dpi() const = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // The part of the screen not covered by notches or system bars.
    virtual ScreenRect safeArea() const = 0;
    // Empty when the platform offers none; the game then keeps an identity of its own.
    virtual std::string deviceUniqueIdentifier() const = 0;

    // The installed instance, or a process-wide desktop one when none is. Not owned.
    static DeviceInfo* instance();
    // nullptr goes back to the default.
    static void setInstance(DeviceInfo* info);
};

}  // namespace engine
