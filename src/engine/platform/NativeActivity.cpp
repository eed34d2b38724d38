/*
 * Hands out the installed activity through an atomic pointer, or a desktop fallback built on the
 * first call that finds none installed.
 */
#include "engine/platform/NativeActivity.h"

#include "engine/platform/DesktopNativeActivity.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<NativeActivity*> installedActivity{nullptr};
}

NativeActivity* NativeActivity::instance() {
    if (NativeActivity* activity = installedActivity.load()) return activity;
    static DesktopNativeActivity fallback;
    return &fallback;
}

void NativeActivity::setInstance(NativeActivity* activity) { installedActivity.store(activity); }

}  // namespace engine
