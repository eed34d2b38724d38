#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {
class Input;
}

// Scales the drag threshold with the screen's dpi, so a tap with a slightly moving finger on a dense
// phone screen is still a tap.
class DragHack : public engine::Object {
public:
    explicit DragHack(std::string name = "DragHack");

    // The input system whose threshold is set; its own world's when left empty.
    engine::Input* eventSystem = nullptr;
    int referenceDPI = 100;
    float referencePixelDrag = 10;
    bool runOnCreate = true;

    // Threshold in pixels for a screen of the given dpi.
    int dragThresholdFor(float dpi) const;
    // Sets the threshold from the device's dpi now; false when dpi or reference is unknown.
    bool applyDragThreshold();

    void awake() override;
};
