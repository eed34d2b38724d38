/*
 * Derives from an animation style or game speed what the screens and the ball table need: a
 * display text, an easing curve, a delay and three yes-or-no traits. The functions keep no state.
 * The traits come from the names toString() returns, while text and curve have their own switches,
 * so a new style needs an entry in each of them.
 */
#include "app/SettingsContextExtensions.h"

#include <cstring>

namespace velmora::system {

std::string SettingsContextExtensions::asString(AnimationStyles style) {
    switch (style) {
        case AnimationStyles::DEFAULT: return "DEFAULT";
        case AnimationStyles::SMOOTH: return "SMOOTH";
        case AnimationStyles::BOUNCE_IN: return "BOUNCE IN";
        case AnimationStyles::BOUNCE_IN_STAGGERED: return "BOUNCE IN STAGGERED";
        case AnimationStyles::FULL_BOUNCE_IN: return "FULL BOUNCE IN";
        case AnimationStyles::FULL_BOUNCE_IN_STAGGERED: return "FULL BOUNCE IN STAGGERED";
        case AnimationStyles::SPRING: return "SPRING";
        case AnimationStyles::SPRING_STAGGERED: return "SPRING STAGGERED";
        case AnimationStyles::ELASTIC: return "ELASTIC";
        case AnimationStyles::ELASTIC_STAGGERED: return "ELASTIC STAGGERED";
        case AnimationStyles::RAINBOW: return "RAINBOW";
        case AnimationStyles::RAINBOW_STAGGERED: return "RAINBOW STAGGERED";
        case AnimationStyles::RAINBOW_SCATTER: return "RAINBOW SCATTER";
        case AnimationStyles::RAINBOW_SCATTER_STAGGERED: return "RAINBOW SCATTER STAGGERED";
    }
    return "";
}

// A staggered style shares the curve of its plain form, since staggering is a separate trait told
// by isStaggered(). The rainbow styles use the same bounce curve as BOUNCE_IN. DEFAULT gets the
// curve of SMOOTH, so a caller that wants a location's own style has to settle that before asking
// here.
engine::EaseType SettingsContextExtensions::toEaseType(AnimationStyles style) {
    using engine::EaseType;
    switch (style) {
        case AnimationStyles::DEFAULT:
        case AnimationStyles::SMOOTH: return EaseType::EASE_OUT_QUAD;
        case AnimationStyles::BOUNCE_IN:
        case AnimationStyles::BOUNCE_IN_STAGGERED: return EaseType::EASE_OUT_BOUNCE;
        case AnimationStyles::FULL_BOUNCE_IN:
        case AnimationStyles::FULL_BOUNCE_IN_STAGGERED: return EaseType::EASE_OUT_BACK;
        case AnimationStyles::SPRING:
        case AnimationStyles::SPRING_STAGGERED: return EaseType::SPRING;
        case AnimationStyles::ELASTIC:
        case AnimationStyles::ELASTIC_STAGGERED: return EaseType::EASE_OUT_ELASTIC;
        case AnimationStyles::RAINBOW:
        case AnimationStyles::RAINBOW_STAGGERED:
        case AnimationStyles::RAINBOW_SCATTER:
        case AnimationStyles::RAINBOW_SCATTER_STAGGERED: return EaseType::EASE_OUT_BOUNCE;
    }
    return EaseType::LINEAR;
}

// Eleven balls have ten gaps between them, which makes about 2 seconds at NORMAL and 1 second at
// FAST.
float SettingsContextExtensions::getDelay(GameSpeeds speed) {
    return speed == GameSpeeds::NORMAL ? 0.2f : 0.1f;
}

// Looks for the word anywhere in the name, so RAINBOW_SCATTER_STAGGERED passes this test and the
// two below. A value outside the enumeration has the name "" and fails all three.
bool SettingsContextExtensions::isStaggered(AnimationStyles style) {
    return std::strstr(toString(style), "STAGGERED") != nullptr;
}

bool SettingsContextExtensions::isRainbow(AnimationStyles style) {
    return std::strstr(toString(style), "RAINBOW") != nullptr;
}

bool SettingsContextExtensions::isScatter(AnimationStyles style) {
    return std::strstr(toString(style), "SCATTER") != nullptr;
}

}  // namespace velmora::system
