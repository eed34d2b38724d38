#pragma once

#include "engine/Object.h"

#include <string>

// Spins its object about z: a decoration such as a sunburst behind a prize.
class RotateZ : public engine::Object {
public:
    explicit RotateZ(std::string name = "RotateZ");

    // Degrees per 1/60 s, so the spin looks the same at any frame rate.
    float speed = 1;

    void update() override;
};
