#pragma once

#include <cstdint>

namespace engine {

// One frame of a popup fading in or out over a screen that holds still: the kept pixels beneath it,
// a flat dim over all of them and, inside a box, the popup's own picture at the popup's alpha, all in
// one pass over the target instead of a copy and two blends. Premultiplied ARGB32 throughout, with the
// rounding of Cairo's own OVER, so the result matches painting the three one after the other.
struct FadeBlend {
    const std::uint8_t* beneath = nullptr;
    int beneathStride = 0;
    // The dim's colour, premultiplied, and its opacity, 0..255.
    std::uint32_t dim = 0;
    // Null: no picture.
    const std::uint8_t* picture = nullptr;
    int pictureStride = 0;
    // Where the picture's top-left pixel lands, and its size; its opacity 0..255.
    int pictureX = 0;
    int pictureY = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    unsigned pictureAlpha = 255;
};

// Writes rows [y0, y1) of a target `width` pixels wide.
void blendFade(const FadeBlend& fade, std::uint8_t* target, int targetStride, int width, int y0, int y1);

// Cairo's 8-bit form of a colour channel or an opacity (0..1) it is given as a double.
unsigned cairoByte(double value);

}  // namespace engine
