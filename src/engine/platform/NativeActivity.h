#pragma once

#include <string>

namespace engine {

// The host activity's controls the game reaches for (back-key handling, quitting, the platform id).
class NativeActivity {
public:
    virtual ~NativeActivity() = default;

    virtual void moveTaskToBack() = 0;
    virtual void finish() = 0;
    // The platform's own device id; empty where there is none and the game keeps its own identity.
    virtual std::string secureSettingsDeviceId() const = 0;

    // The installed instance, or a process-wide desktop one when none is. Not owned.
    static NativeActivity* instance();
    // nullptr goes back to the default.
    static void setInstance(NativeActivity* activity);
};

}  // namespace engine
