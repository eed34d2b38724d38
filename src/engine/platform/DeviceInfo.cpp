/*
 * Keeps the process-wide device pointer in an atomic, with a desktop instance as the fallback.
 */
#include "engine/platform/DeviceInfo.h"

#include "engine/platform/DesktopDeviceInfo.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<DeviceInfo*> installedDeviceInfo{nullptr};
}

DeviceInfo* DeviceInfo::instance() {
    if (DeviceInfo* info = installedDeviceInfo.load()) return info;
    // Built on the first call that finds nothing installed; the language makes this initialisation
    // thread-safe.
    static DesktopDeviceInfo fallback;
    return &fallback;
}

void DeviceInfo::setInstance(DeviceInfo* info) { installedDeviceInfo.store(info); }

}  // namespace engine
