/*
 * Composes every target row in one pass from the kept pixels, the flat dim and, where it overlaps,
 * the picture. blendFade clips the picture's columns to the target once, then sends each row
 * either whole through dimRow or split into left, covered and right runs. A call writes only its
 * own rows.
 */
#include "engine/host/FadeBlend.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Each channel times m / 255, rounded as pixman rounds.
inline std::uint32_t scale(std::uint32_t p, std::uint32_t m) {
    // Two channels share one word in 16-bit lanes; 255 * 255 + 128 = 65153 still fits, so none
    // carries into its neighbour. Channel 200 with m = 128 gives 25728, plus 100 is 25828, and >>
    // 8 leaves 100.
    std::uint32_t rb = (p & 0x00ff00ffu) * m + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * m + 0x00800080u;
    // Alpha and green already sit in the high byte of their lanes, so masking replaces the shift
    // back.
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    // The sum cannot carry between channels while src is premultiplied: a channel is at most its
    // alpha a, and the scaled dst at most 255 - a.
    return src + scale(dst, 255 - (src >> 24));
}

// The dim over a run of kept pixels.
__attribute__((target_clones("avx2", "default"))) void dimRow(const std::uint32_t* in, std::uint32_t* out,
                                                              int n, std::uint32_t dim) {
    const std::uint32_t keep = 255 - (dim >> 24);
    for (int x = 0; x < n; ++x) out[x] = dim + scale(in[x], keep);
}

// The dim and then the picture at its opacity over a run of kept pixels.
__attribute__((target_clones("avx2", "default"))) void dimPictureRow(const std::uint32_t* in,
                                                                     const std::uint32_t* picture,
                                                                     std::uint32_t* out, int n,
                                                                     std::uint32_t dim, std::uint32_t alpha) {
    const std::uint32_t keep = 255 - (dim >> 24);
    for (int x = 0; x < n; ++x) out[x] = over(scale(picture[x], alpha), dim + scale(in[x], keep));
}

}  // namespace

unsigned cairoByte(double value) {
    // Cairo keeps colours as 16-bit values and pixman takes their high byte.
    const double v = std::clamp(value, 0.0, 1.0);
    // 0.5 becomes 32768 and then 128; 1.0 becomes 65535 and then 255.
    return static_cast<unsigned>(v * 65535.0 + 0.5) >> 8;
}

void blendFade(const FadeBlend& f, std::uint8_t* target, int targetStride, int width, int y0, int y1) {
    const int px0 = std::clamp(f.pictureX, 0, width);
    // The lower bound px0 makes a box wholly outside the target an empty run. With pictureX = -10,
    // a picture 50 wide and a target 100 wide, the run is [0, 40).
    const int px1 = std::clamp(f.pictureX + f.pictureWidth, px0, width);
    for (int y = y0; y < y1; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(f.beneath + static_cast<std::ptrdiff_t>(y) *
                                                                                f.beneathStride);
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        const bool inPicture =
            f.picture != nullptr && y >= f.pictureY && y < f.pictureY + f.pictureHeight && px1 > px0;
        if (!inPicture) {
            dimRow(in, out, width, f.dim);
            continue;
        }
        const auto* pic = reinterpret_cast<const std::uint32_t*>(
            f.picture + static_cast<std::ptrdiff_t>(y - f.pictureY) * f.pictureStride);
        dimRow(in, out, px0, f.dim);
        // Columns cut off at the left edge are skipped in the picture too: with pictureX = -10
        // reading starts at its column 10.
        dimPictureRow(in + px0, pic + (px0 - f.pictureX), out + px0, px1 - px0, f.dim, f.pictureAlpha);
        dimRow(in + px1, out + px1, width - px1, f.dim);
    }
}

}  // namespace engine
