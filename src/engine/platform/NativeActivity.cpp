#include "engine/platform/NativeActivity.h"

#include "engine/platform/DesktopNativeActivity.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<NativeActivity*> installed{nullptr};
}

NativeActivity* NativeActivity::instance() {
    if (NativeActivity* activity = installed.load()) return activity;
    static DesktopNativeActivity fallback;
    return &fallback;
}

void NativeActivity::setInstance(NativeActivity* activity) { installed.store(activity); }

}  // namespace engine
