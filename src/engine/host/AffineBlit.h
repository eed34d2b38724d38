#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// Paints a premultiplied ARGB32 raster through an affine map onto an ARGB32 target (OVER, bilinear
// filtering, transparent outside the raster), inside one target rectangle. A turning picture costs
// pixman's general path about 20 ns a pixel; this costs a few, which is what lets a spinning wheel
// fit in a frame. Matches Cairo's own bilinear painting within a step or two of each channel.
// A convex outline around every pixel of a raster that shows, as half-planes nx·x + ny·y <= d in its
// pixel coordinates (pixel (i, j) covers [i, i + 1) × [j, j + 1)), with room for filtering: a turned
// wedge or disc is then walked only where it can show, not across the empty corners of its square.
struct AffineOutline {
    static constexpr int kMaxPlanes = 32;
    struct Plane {
        float nx, ny, d;
    };
    int count = 0;
    Plane planes[kMaxPlanes];
    // Nothing of the raster shows.
    bool empty = false;
};

// The outline of a premultiplied ARGB32 raster.
AffineOutline outlineOf(const std::uint8_t* src, int srcStride, int srcWidth, int srcHeight);
// The same from where each row's first and last pixel that shows are (first[y] > last[y]: none
// shows), for a caller that has walked the raster already.
AffineOutline outlineOfRows(const int* first, const int* last, int srcWidth, int srcHeight);

struct AffineBlit {
    const std::uint8_t* src = nullptr;
    int srcStride = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    // Raster pixel coordinates → target pixel coordinates: x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0.
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    // Multiplies the raster, 0..1.
    float alpha = 1;
    // The nearest raster pixel instead of four filtered: for a picture moving fast enough that its
    // edges blur on screen anyway, at a fraction of the cost.
    bool nearest = false;
    // When given, only target pixels inside it are looked at (the same pixels are painted).
    const AffineOutline* outline = nullptr;
};

// [x0, x1) × [y0, y1) of target pixels; false when the map cannot be inverted (nothing painted).
bool blitAffineOver(const AffineBlit& blit, std::uint8_t* dst, int dstStride, int x0, int y0, int x1, int y1);

// The same for a coverage-only (A8) raster painted in one colour, as scaled or turned text is: `src`
// holds a byte a pixel, and `color` is the premultiplied ARGB32 colour at full coverage (the blit's
// alpha multiplies it too).
bool blitAffineMaskOver(const AffineBlit& blit, std::uint32_t color, std::uint8_t* dst, int dstStride, int x0, int y0,
                        int x1, int y1);

// The same pixels, with a large area cut into bands of rows that this thread and a helper thread
// kept for it paint side by side: a wheel turning across a million pixels costs about half as long
// on a machine with a second core. Small areas and single-core machines stay on this thread.
bool blitAffineOverInBands(const AffineBlit& blit, std::uint8_t* dst, int dstStride, int x0, int y0, int x1,
                           int y1);
// The same for coverage in one colour: a headline zooming in over the whole frame.
bool blitAffineMaskOverInBands(const AffineBlit& blit, std::uint32_t color, std::uint8_t* dst, int dstStride,
                               int x0, int y0, int x1, int y1);

// Rows [y0, y1) cut into bands that this thread and the same helper paint side by side through
// paint(from, to); all on this thread on a single core or while the helper is taken.
void paintRowsInBands(int y0, int y1, const std::function<void(int, int)>& paint);

}  // namespace engine
