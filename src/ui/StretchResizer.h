#pragma once

#include "ui/Resizer.h"

#include <string>

// A Resizer that also widens its items on screens wider than 16:9, so panels reach the sides.
class StretchResizer : public Resizer {
public:
    explicit StretchResizer(std::string name = "StretchResizer");

    // Also records each item's layout width before the base init.
    void init() override;
    void resize() override;

    void awake() override;

private:
    void stretch();
};
