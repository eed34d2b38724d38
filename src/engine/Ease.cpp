/*
 * Bends linear progress through a curve chosen by EaseType and translates between curve types and
 * their names. Most families are written only in their ease-in form, and out and inOut derive the
 * other two by mirroring it, so a change to one shape changes all three. ease deals with the end
 * points before it picks a curve, so the helpers see only values between 0 and 1 from it. The name
 * table serves both directions of the name lookup and must stay in enum order.
 */
#include "engine/Ease.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness, each shifted to meet its neighbour at 1. At t = 2 / d the
// second gives 7.5625 * (0.5 / 2.75)^2 + 0.75 = 1, and the third starts from the same height.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float inOut(float (*in)(float), float t) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float inQuad(float t) { return t * t; }
float inCubic(float t) { return t * t * t; }
float inQuart(float t) { return t * t * t * t; }
float inQuint(float t) { return t * t * t * t * t; }
float inSine(float t) { return 1 - std::cos(t * kPi / 2); }
// The power is still about 0.001 at t = 0, so zero has to be returned explicitly.
float inExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10); }
// The max keeps a rounding error from handing sqrt a negative number.
float inCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
float inBack(float t) {
    constexpr float s = 1.70158f;
    // Negative while t is below s / (s + 1), about 0.63, which is the pull back before the move;
    // at t = 1 the bracket is exactly the 1 that is needed.
    return t * t * ((s + 1) * t - s);
}
// A sine that repeats every 0.3 of t, inside an envelope that doubles every 0.1. At t = 1 the
// angle is -0.75 * c, a quarter turn back, so the sine is -1 and the leading minus makes the
// result 1.
float inElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float c = 2 * kPi / 3;
    return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
}
// Bounce is the family written in its out form, so here the in form is the derived one.
float inBounce(float t) { return 1 - outBounce(1 - t); }
// Runs the curve backwards and upside down: with inQuad, t = 0.25 gives 1 - 0.75^2 = 0.4375.
float out(float (*in)(float), float t) { return 1 - in(1 - t); }

// The powers of 1 - t fade both the sine and the extra gain to nothing at t = 1, leaving t itself.
// t must not exceed 1, because a fractional power of a negative number is NaN.
float spring(float t) {
    // A damped overshoot that settles on 1.
    const float v = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
    return v;
}

struct NameEntry {
    EaseType type;
    const char* name;
};

// toString indexes this by enum value, so a new curve needs its entry at the matching position. A
// list that is too short still compiles and leaves a null name at the end.
constexpr std::array<NameEntry, kEaseTypeCount> kNames{{
    {EaseType::LINEAR, "linear"},
    {EaseType::EASE_IN_QUAD, "easeInQuad"},       {EaseType::EASE_OUT_QUAD, "easeOutQuad"},
    {EaseType::EASE_IN_OUT_QUAD, "easeInOutQuad"}, {EaseType::EASE_IN_CUBIC, "easeInCubic"},
    {EaseType::EASE_OUT_CUBIC, "easeOutCubic"},   {EaseType::EASE_IN_OUT_CUBIC, "easeInOutCubic"},
    {EaseType::EASE_IN_QUART, "easeInQuart"},     {EaseType::EASE_OUT_QUART, "easeOutQuart"},
    {EaseType::EASE_IN_OUT_QUART, "easeInOutQuart"}, {EaseType::EASE_IN_QUINT, "easeInQuint"},
    {EaseType::EASE_OUT_QUINT, "easeOutQuint"},   {EaseType::EASE_IN_OUT_QUINT, "easeInOutQuint"},
    {EaseType::EASE_IN_SINE, "easeInSine"},       {EaseType::EASE_OUT_SINE, "easeOutSine"},
    {EaseType::EASE_IN_OUT_SINE, "easeInOutSine"}, {EaseType::EASE_IN_EXPO, "easeInExpo"},
    {EaseType::EASE_OUT_EXPO, "easeOutExpo"},     {EaseType::EASE_IN_OUT_EXPO, "easeInOutExpo"},
    {EaseType::EASE_IN_CIRC, "easeInCirc"},       {EaseType::EASE_OUT_CIRC, "easeOutCirc"},
    {EaseType::EASE_IN_OUT_CIRC, "easeInOutCirc"}, {EaseType::EASE_IN_BACK, "easeInBack"},
    {EaseType::EASE_OUT_BACK, "easeOutBack"},     {EaseType::EASE_IN_OUT_BACK, "easeInOutBack"},
    {EaseType::EASE_IN_ELASTIC, "easeInElastic"}, {EaseType::EASE_OUT_ELASTIC, "easeOutElastic"},
    {EaseType::EASE_IN_OUT_ELASTIC, "easeInOutElastic"}, {EaseType::EASE_IN_BOUNCE, "easeInBounce"},
    {EaseType::EASE_OUT_BOUNCE, "easeOutBounce"}, {EaseType::EASE_IN_OUT_BOUNCE, "easeInOutBounce"},
    {EaseType::SPRING, "spring"},
}};

// Lower-case letters and digits only, so "ease-out-quad", "EASE_OUT_QUAD" and "easeOutQuad" agree.
std::string fold(std::string_view s) {
    std::string out;
    for (char c : s) {
        // The character functions are undefined for negative values, hence the casts to unsigned
        // char.
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

float ease(EaseType type, float t) {
    // Fixes the ends exactly, whatever rounding the curve has, and clamps progress outside the
    // range.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (type) {
        case EaseType::LINEAR: return t;
        case EaseType::EASE_IN_QUAD: return inQuad(t);
        case EaseType::EASE_OUT_QUAD: return out(inQuad, t);
        case EaseType::EASE_IN_OUT_QUAD: return inOut(inQuad, t);
        case EaseType::EASE_IN_CUBIC: return inCubic(t);
        case EaseType::EASE_OUT_CUBIC: return out(inCubic, t);
        case EaseType::EASE_IN_OUT_CUBIC: return inOut(inCubic, t);
        case EaseType::EASE_IN_QUART: return inQuart(t);
        case EaseType::EASE_OUT_QUART: return out(inQuart, t);
        case EaseType::EASE_IN_OUT_QUART: return inOut(inQuart, t);
        case EaseType::EASE_IN_QUINT: return inQuint(t);
        case EaseType::EASE_OUT_QUINT: return out(inQuint, t);
        case EaseType::EASE_IN_OUT_QUINT: return inOut(inQuint, t);
        case EaseType::EASE_IN_SINE: return inSine(t);
        case EaseType::EASE_OUT_SINE: return out(inSine, t);
        case EaseType::EASE_IN_OUT_SINE: return inOut(inSine, t);
        case EaseType::EASE_IN_EXPO: return inExpo(t);
        case EaseType::EASE_OUT_EXPO: return out(inExpo, t);
        case EaseType::EASE_IN_OUT_EXPO: return inOut(inExpo, t);
        case EaseType::EASE_IN_CIRC: return inCirc(t);
        case EaseType::EASE_OUT_CIRC: return out(inCirc, t);
        case EaseType::EASE_IN_OUT_CIRC: return inOut(inCirc, t);
        case EaseType::EASE_IN_BACK: return inBack(t);
        case EaseType::EASE_OUT_BACK: return out(inBack, t);
        case EaseType::EASE_IN_OUT_BACK: return inOut(inBack, t);
        case EaseType::EASE_IN_ELASTIC: return inElastic(t);
        case EaseType::EASE_OUT_ELASTIC: return out(inElastic, t);
        case EaseType::EASE_IN_OUT_ELASTIC: return inOut(inElastic, t);
        case EaseType::EASE_IN_BOUNCE: return inBounce(t);
        case EaseType::EASE_OUT_BOUNCE: return outBounce(t);
        case EaseType::EASE_IN_OUT_BOUNCE: return inOut(inBounce, t);
        case EaseType::SPRING: return spring(t);
    }
    // Reached only by a value that is not a named enumerator, which then moves linearly.
    return t;
}

const char* toString(EaseType type) {
    const int i = static_cast<int>(type);
    // The result points at a string literal, so the caller never frees it.
    return i >= 0 && i < kEaseTypeCount ? kNames[i].name : "linear";
}

std::optional<EaseType> easeFromName(std::string_view name) {
    const std::string key = fold(name);
    // Both sides are folded, so case and separators do not matter. A name with no letters or
    // digits folds to an empty key, which matches no entry.
    for (const auto& e : kNames) {
        if (fold(e.name) == key) return e.type;
    }
    return std::nullopt;
}

}  // namespace engine
