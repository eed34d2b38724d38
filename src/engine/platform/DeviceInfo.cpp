#include "engine/platform/DeviceInfo.h"

#include "engine/platform/DesktopDeviceInfo.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<DeviceInfo*> installed{nullptr};
}

DeviceInfo* DeviceInfo::instance() {
    if (DeviceInfo* info = installed.load()) return info;
    static DesktopDeviceInfo fallback;
    return &fallback;
}

void DeviceInfo::setInstance(DeviceInfo* info) { installed.store(info); }

}  // namespace engine
