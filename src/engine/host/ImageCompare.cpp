/*
 * Decodes two PNG files with cairo and counts the pixels whose largest channel gap goes over the
 * tolerance, then holds that count against a fraction of all pixels. The same pass paints a diff
 * picture, which is written out only when the images do not match and a path was given. A file
 * that cannot be read, or a difference in size, returns early with the error text set and both
 * counts at zero.
 */
#include "engine/host/ImageCompare.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace engine {

namespace {
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

Surface load(const std::string& path) {
    Surface s(cairo_image_surface_create_from_png(path.c_str()));
    // Cairo reports a failed load through an error surface rather than a null pointer, so the
    // status has to be asked for; returning null is what lets the caller test the result.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}
}  // namespace

ImageComparison compareImages(const std::string& actualPng, const std::string& referencePng, int channelTolerance,
                              double maxDifferentFraction, const std::string& diffPngOut) {
    ImageComparison result;
    Surface a = load(actualPng), b = load(referencePng);
    if (!a || !b) {
        result.error = !a ? "cannot read " + actualPng : "cannot read " + referencePng;
        return result;
    }
    const int w = cairo_image_surface_get_width(a.get()), h = cairo_image_surface_get_height(a.get());
    if (w != cairo_image_surface_get_width(b.get()) || h != cairo_image_surface_get_height(b.get())) {
        result.error = "the images differ in size";
        return result;
    }
    result.readable = true;
    result.totalPixels = static_cast<long>(w) * h;
    // Argb32 after loading, whatever the PNG held.
    Surface diff(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(a.get());
    cairo_surface_flush(b.get());
    const unsigned char* pa = cairo_image_surface_get_data(a.get());
    const unsigned char* pb = cairo_image_surface_get_data(b.get());
    unsigned char* pd = cairo_image_surface_get_data(diff.get());
    const int sa = cairo_image_surface_get_stride(a.get()), sb = cairo_image_surface_get_stride(b.get()),
              sd = cairo_image_surface_get_stride(diff.get());
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
        const auto* ra = reinterpret_cast<const std::uint32_t*>(pa + y * sa);
        const auto* rb = reinterpret_cast<const std::uint32_t*>(pb + y * sb);
        auto* rd = reinterpret_cast<std::uint32_t*>(pd + y * sd);
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 0xff) -
                                                 static_cast<int>((rb[x] >> shift) & 0xff)));
            }
            // Alpha takes part like the colours. At a tolerance of 24, channels of 100 and 124
            // pass, while 100 and 125 mark the pixel.
            if (worst > channelTolerance) {
                ++result.differentPixels;
                rd[x] = 0xffff0000u;
            } else {
                // The reference, dimmed, so the red marks stand out.
                const std::uint32_t p = rb[x];
                // Each channel is divided before it is shifted back, so no remainder spills into
                // the one below: 192 becomes 64.
                rd[x] = 0xff000000u | (((p >> 16) & 0xff) / 3 << 16) | (((p >> 8) & 0xff) / 3 << 8) | ((p & 0xff) / 3);
            }
        }
    }
    cairo_surface_mark_dirty(diff.get());
    // At 0.002 a 64x64 image allows 8.192 pixels, so 8 still match and 9 do not.
    result.matches = static_cast<double>(result.differentPixels) <= maxDifferentFraction * static_cast<double>(result.totalPixels);
    if (!result.matches && !diffPngOut.empty()) cairo_surface_write_to_png(diff.get(), diffPngOut.c_str());
    return result;
}

}  // namespace engine
