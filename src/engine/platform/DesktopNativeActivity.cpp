/*
 * Passes minimise and quit requests to the host's hooks, recording a quit before its hook runs.
 */
#include "engine/platform/DesktopNativeActivity.h"

namespace engine {

void DesktopNativeActivity::moveTaskToBack() {
    if (_minimiseHook) _minimiseHook();
}

void DesktopNativeActivity::finish() {
    _finishRequested = true;
    if (_quitHook) _quitHook();
}

}  // namespace engine
