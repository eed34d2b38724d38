/*
 * Gives UI tests a fake screen by making its own device the global instance until the scope ends;
 * scopes must not overlap, as the destructor sets the instance to null.
 */
#pragma once

#include "engine/platform/FakeDeviceInfo.h"

// Installs a device with the given screen for the lifetime of a scope.
class ScopedScreen {
public:
    ScopedScreen(int width, int height, float dpi = 326.0f) {
        device.width = width;
        device.height = height;
        device.safe = {0, 0, width, height};
        device.screenDpi = dpi;
        engine::DeviceInfo::setInstance(&device);
    }
    ~ScopedScreen() { engine::DeviceInfo::setInstance(nullptr); }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

    // Also resets the safe area to the full screen.
    void resize(int width, int height) {
        device.width = width;
        device.height = height;
        device.safe = {0, 0, width, height};
    }

    engine::FakeDeviceInfo device;
};
