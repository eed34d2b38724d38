#pragma once

#include "engine/Math.h"

namespace engine {
class Image;
class Label;
class Object;
}  // namespace engine

class KenoGame;

// What the table controls share: finding their table, the pressed-look fades and the amount colours.
class ControlLook {
public:
    // Amounts the coins do not cover are drawn in this grey.
    static constexpr engine::Color kUnaffordableColor{0.25f, 0.25f, 0.25f, 1};

    // The table above the control, else the live table; null when there is none.
    static KenoGame* tableFor(const engine::Object* control);
    // Fades the image to `alpha` over `seconds`, replacing a fade still running on it.
    static void fade(engine::Image* image, float alpha, double seconds);
    // The amount with thousands separators, white when the coins cover it and grey otherwise.
    static void showAmount(engine::Label* text, int amount, int coins);
};
