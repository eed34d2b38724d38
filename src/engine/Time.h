#pragma once

#include <cstdint>

namespace engine {

// Frame time of one World. Tests advance it exactly; nothing here reads the system clock.
struct Time {
    static constexpr double kFixedDeltaTime = 0.02;
    // A frame longer than this (a debugger stop, a minimised window) counts as this long, so the
    // game does not jump ahead and physics does not spiral.
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double time = 0;
    double fixedDeltaTime = kFixedDeltaTime;
    std::int64_t frameCount = 0;
};

}  // namespace engine
