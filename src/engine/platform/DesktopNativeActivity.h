#pragma once

#include "engine/platform/NativeActivity.h"

#include <functional>
#include <string>

namespace engine {

// The desktop window stands in for the activity: the host decides what quitting and minimising mean.
class DesktopNativeActivity : public NativeActivity {
public:
    using Hook = std::function<void()>;

    void moveTaskToBack() override;
    // Always records the request, then calls the quit hook if the host set one.
    void finish() override;
    std::string secureSettingsDeviceId() const override { return {}; }

    void setQuitHook(Hook hook) { _quitHook = std::move(hook); }
    void setMinimiseHook(Hook hook) { _minimiseHook = std::move(hook); }
    bool finishRequested() const { return _finishRequested; }

private:
    Hook _quitHook;
    Hook _minimiseHook;
    bool _finishRequested = false;
};

}  // namespace engine
