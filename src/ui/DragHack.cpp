/*
 * Sets the input system's drag threshold in proportion to the screen's dpi, either from awake() or
 * on request. If a needed value is missing, the threshold stays as it was.
 */
#include "ui/DragHack.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/DeviceInfo.h"

#include <cmath>

DragHack::DragHack(std::string name) : engine::Object(std::move(name)) {}

void DragHack::awake() {
    // An input system assigned beforehand wins over the world's own.
    if (eventSystem == nullptr && world() != nullptr) eventSystem = &world()->input();
    if (runOnCreate) applyDragThreshold();
}

int DragHack::dragThresholdFor(float dpi) const {
    // With the defaults, 326 dpi gives 10 * 326 / 100 = 32.6, rounded to 33 pixels.
    return static_cast<int>(std::lround(referencePixelDrag * dpi / static_cast<float>(referenceDPI)));
}

bool DragHack::applyDragThreshold() {
    const engine::DeviceInfo* device = engine::DeviceInfo::instance();
    // A missing device counts as 0 dpi. The test !(dpi > 0) also turns away NaN, which dpi <= 0
    // would let through.
    const float dpi = device != nullptr ? device->dpi() : 0.0f;
    // Some devices report no dpi; a threshold of zero would turn every tap into a drag.
    if (eventSystem == nullptr || !(dpi > 0) || referenceDPI <= 0) {
        engine::Log::warn("drag threshold left at its default (dpi {}, reference {})", dpi, referenceDPI);
        return false;
    }
    eventSystem->setDragThreshold(dragThresholdFor(dpi));
    return true;
}
