#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class EaseType : int {
    LINEAR = 0,
    EASE_IN_QUAD, EASE_OUT_QUAD, EASE_IN_OUT_QUAD,
    EASE_IN_CUBIC, EASE_OUT_CUBIC, EASE_IN_OUT_CUBIC,
    EASE_IN_QUART, EASE_OUT_QUART, EASE_IN_OUT_QUART,
    EASE_IN_QUINT, EASE_OUT_QUINT, EASE_IN_OUT_QUINT,
    EASE_IN_SINE, EASE_OUT_SINE, EASE_IN_OUT_SINE,
    EASE_IN_EXPO, EASE_OUT_EXPO, EASE_IN_OUT_EXPO,
    EASE_IN_CIRC, EASE_OUT_CIRC, EASE_IN_OUT_CIRC,
    EASE_IN_BACK, EASE_OUT_BACK, EASE_IN_OUT_BACK,
    EASE_IN_ELASTIC, EASE_OUT_ELASTIC, EASE_IN_OUT_ELASTIC,
    EASE_IN_BOUNCE, EASE_OUT_BOUNCE, EASE_IN_OUT_BOUNCE,
    SPRING,
};

inline constexpr int kEaseTypeCount = static_cast<int>(EaseType::SPRING) + 1;

// Eased progress for t in [0, 1]. Every curve gives exactly 0 at 0 and 1 at 1; back, elastic and
// spring overshoot in between.
float ease(EaseType type, float t);

// Names as designers write them: "linear", "easeOutQuad", "ease-out-quad", "EASE_OUT_QUAD", "spring".
const char* toString(EaseType type);
std::optional<EaseType> easeFromName(std::string_view name);

}  // namespace engine
