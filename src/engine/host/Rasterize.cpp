/*
 * Turns one request for art or text into a cairo image surface, keeping no state of its own
 * between calls: the SVG handle or Pango context comes in from the caller. Art is rendered,
 * checked for being fully transparent, tinted, then checked for being fully opaque. Text is laid
 * out in canvas units, shrunk if it does not fit, measured, and painted into a raster just large
 * enough for it. The context must already carry the request's scale, through setTextScale, before
 * rasterizeText is called. The key methods build the strings under which rasters are told apart.
 */
#include "engine/host/Rasterize.h"

#include "engine/host/RichText.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

// Defined here so that the header gets by with a forward declaration of the cairo type.
void SurfaceDeleter::operator()(cairo_surface_t* s) const {
    cairo_surface_destroy(s);
}

namespace {

std::string colorKey(Color c) {
    // Channels are clamped and rounded to a byte, so 0.5 gives 128, written 80. Colours that round
    // to the same bytes share a key even where operator== tells them apart.
    auto q = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", q(c.r), q(c.g), q(c.b), q(c.a));
}

// Multiplies every pixel by a colour (premultiplied ARGB), and optionally desaturates first.
void tintSurface(cairo_surface_t* s, Color tint, bool greyscale) {
    // Full white without greyscale would change nothing, so the walk over the pixels is spared.
    if (!greyscale && tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1) return;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            float a = static_cast<float>(p >> 24), r = static_cast<float>((p >> 16) & 0xff),
                  g = static_cast<float>((p >> 8) & 0xff), b = static_cast<float>(p & 0xff);
            if (greyscale) {
                // The weights add up to one, so on premultiplied values the grey cannot exceed
                // alpha and the pixel stays valid.
                const float l = 0.299f * r + 0.587f * g + 0.114f * b;
                r = g = b = l;
            }
            // The colours take the tint's alpha too, since they are premultiplied. Opaque white
            // under a tint of (1, 0.5, 0.5) with alpha 0.5 becomes alpha 128, red 128, green and
            // blue 64.
            r *= tint.r * tint.a;
            g *= tint.g * tint.a;
            b *= tint.b * tint.a;
            a *= tint.a;
            // Values are never negative: adding a half and truncating rounds as lround does, without a call.
            row[x] = (static_cast<std::uint32_t>(a + 0.5f) << 24) |
                     (static_cast<std::uint32_t>(r + 0.5f) << 16) |
                     (static_cast<std::uint32_t>(g + 0.5f) << 8) | static_cast<std::uint32_t>(b + 0.5f);
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

// Each field of the request goes in. A new field that changes the pixels must be added here as
// well, or two different rasters would share a key. The leading tag keeps art apart from text.
std::string ArtRequest::key() const {
    return fmt::format("svg|{}|{}x{}|{}|{}|{}", file, width, height, colorKey(tint), greyscale ? 1 : 0,
                       preserveAspect ? 1 : 0);
}

namespace {

void renderArt(RsvgHandle* svg, const ArtRequest& request, cairo_surface_t* into) {
    const int pw = std::max(1, request.width), ph = std::max(1, request.height);
    cairo_t* rc = cairo_create(into);
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    if (!request.preserveAspect) {
        // Stretch the art to the rect, as a sliced UI sprite would.
        double iw = 0, ih = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(svg, &iw, &ih) && iw > 0 && ih > 0) {
            // Art of 100x50 stretched to 200x200 is scaled by 2 and 4. The viewport becomes the
            // art's own size, so librsvg has no aspect ratio left to correct. Without a usable
            // intrinsic size the viewport stays the pixel rect.
            cairo_scale(rc, pw / iw, ph / ih);
            viewport = {0, 0, iw, ih};
        }
    }
    GError* error = nullptr;
    rsvg_handle_render_document(svg, rc, &viewport, &error);
    // An error does not stop the request: the surface goes on as it is, and if nothing was drawn
    // finishArt makes it a blank raster.
    if (error != nullptr) g_error_free(error);
    cairo_destroy(rc);
    // finishArt reads the pixels straight from memory, so pending drawing has to land there first.
    cairo_surface_flush(into);
}

// Takes over the surface. The blank check comes before the tint, so it judges the art itself; the
// opaque check comes after, because the tint's alpha can make solid art see-through.
ArtRaster finishArt(Surface s, const ArtRequest& request) {
    const int pw = cairo_image_surface_get_width(s.get()), ph = cairo_image_surface_get_height(s.get());
    bool transparent = true;
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < ph && transparent; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < pw; ++x) {
            if ((row[x] >> 24) != 0) {
                transparent = false;
                break;
            }
        }
    }
    if (transparent) return {Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), true, false};
    tintSurface(s.get(), request.tint, request.greyscale);
    // Only a backdrop can hide what is under it, and only big ones are worth the look.
    bool opaque = static_cast<long long>(pw) * ph >= 512 * 512;
    // Size sets the starting answer: 1920x100 has 192000 pixels, fewer than 262144, so it is
    // reported as not opaque without a scan. For larger art the first pixel below full alpha ends
    // it.
    for (int y = 0; y < ph && opaque; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < pw; ++x) {
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    return {std::move(s), false, opaque};
}

}  // namespace

ArtRaster rasterizeArt(RsvgHandle* svg, const ArtRequest& request) {
    // The same clamp as in renderArt, so the viewport and the surface agree even for a zero or
    // negative size.
    const int pw = std::max(1, request.width), ph = std::max(1, request.height);
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    renderArt(svg, request, s.get());
    return finishArt(std::move(s), request);
}

std::string TextRequest::key() const {
    // Measures are rounded to fixed decimals, so nearly equal requests share a raster: phases
    // 0.1231 and 0.1234 both read 0.123.
    std::string k = fmt::format("txt|{}|{:.3f}|{:d}{:d}{:d}|{}|{:.2f}x{:.2f}|{:.4f}|{:.3f},{:.3f}|{}|{}",
                                font, fontSize, bold, wrap, richText, static_cast<int>(alignment), width,
                                height, scale, phaseX, phaseY, colorKey(color), text);
    if (gradient) k += fmt::format("|grad|{}|{}", colorKey(gradientTop), colorKey(gradientBottom));
    return k;
}

PangoContext* createTextContext() {
    // Pango keeps this default font map per thread, so a context has to be created on the thread
    // that lays out text with it.
    PangoContext* text = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(text, 72);
    // The options an image surface gives its text, as drawing straight onto the frame did.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(probe, options);
    // Pango takes its own copy of the options, so they and the probe can go right after.
    pango_cairo_context_set_font_options(text, options);
    cairo_font_options_destroy(options);
    cairo_surface_destroy(probe);
    return text;
}

// `current` must be the value kept for this very context. RasterWorker starts it at 0, so the
// first real scale is always applied.
void setTextScale(PangoContext* context, double scale, double& current) {
    if (scale == current) return;
    const PangoMatrix m = {scale, 0, 0, scale, 0, 0};
    pango_context_set_matrix(context, &m);
    current = scale;
}

TextPixels rasterizeText(PangoContext* context, const TextRequest& r, const std::string& fallbackFont) {
    const double scale = r.scale, w = r.width, h = r.height;
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font =
        pango_font_description_from_string((r.font.empty() ? fallbackFont : r.font).c_str());
    // An absolute size is in Pango units, not points, so the layout is measured in canvas units
    // and cairo's scale below brings it to pixels.
    pango_font_description_set_absolute_size(font, r.fontSize * PANGO_SCALE);
    if (r.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const Vec2 factors = alignmentFactors(r.alignment);
    pango_layout_set_alignment(layout, factors.x < 0.25f   ? PANGO_ALIGN_LEFT
                                       : factors.x > 0.75f ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_CENTER);
    if (r.richText) {
        const std::string markup = richTextToPangoMarkup(r.text, r.fontSize);
        pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
    } else {
        pango_layout_set_text(layout, r.text.c_str(), static_cast<int>(r.text.size()));
    }
    PangoRectangle ink{}, logical{};
    if (!r.wrap) {
        // A one-line label too long for its box ("Game Over!" on a fish, "MEGA BIG WIN") shrinks
        // to fit rather than losing its end; only past half its size is the end cut after all.
        pango_layout_set_width(layout, -1);
        // With no width set, the extents give the line's natural length. A size of 36 may shrink
        // to 18, a size of 10 only to 6, and text already at 6 or less is left alone.
        const float floor = std::max(6.0f, r.fontSize * 0.5f);
        float size = r.fontSize;
        for (int attempt = 0; attempt < 4; ++attempt) {
            pango_layout_get_pixel_extents(layout, &ink, &logical);
            if (logical.width <= w + 0.5 || size <= floor) break;
            // A 36 unit label that measures 250 in a box of 200 goes to 36 * 0.8 * 0.98, about
            // 28.2. Glyph widths do not follow the size exactly, hence the small margin and the
            // new measurement on the next turn.
            size = std::max(floor, size * static_cast<float>(w / logical.width) * 0.98f);
            // The layout's own description is read-only, so a copy is changed and handed back.
            PangoFontDescription* smaller =
                pango_font_description_copy(pango_layout_get_font_description(layout));
            pango_font_description_set_absolute_size(smaller, size * PANGO_SCALE);
            pango_layout_set_font_description(layout, smaller);
            pango_font_description_free(smaller);
        }
        // The width returns only after the fitting, because both the ellipsis and the alignment
        // need a box to work in.
        pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    // Setting the width moves aligned text and may cut it, so the extents from the loop no longer
    // hold.
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    if (r.wrap) {
        // A word wider than its label would be split mid-word ("POWE / R"): the text shrinks until
        // every word fits its line, as designers expect of a button's label.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        float size = r.fontSize;
        for (int attempt = 0; attempt < 4; ++attempt) {
            pango_layout_get_pixel_extents(layout, &ink, &logical);
            // When lines break only between words, one that is too long runs past the layout's
            // width, and that is how a misfit shows here. Breaking inside words would hide it.
            if (logical.width <= w + 0.5 || size <= 6) break;
            size = std::max(6.0f, size * static_cast<float>(w / logical.width) * 0.98f);
            PangoFontDescription* smaller =
                pango_font_description_copy(pango_layout_get_font_description(layout));
            pango_font_description_set_absolute_size(smaller, size * PANGO_SCALE);
            pango_layout_set_font_description(layout, smaller);
            pango_font_description_free(smaller);
        }
        // This also catches running out of attempts: the extents then still describe the size
        // before the last cut, so they are taken again.
        if (logical.width > w + 0.5) {
            // Still too wide (a long word at the smallest size): split it after all.
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_get_pixel_extents(layout, &ink, &logical);
        }
    }
    // A vertical factor of 1 puts the text at the top and 0 at the bottom. Text 40 high in a box
    // of 100 with a factor of 0.5 starts at 30; text taller than its box gives a negative start.
    const double y = (h - logical.height) * (1.0 - factors.y);
    // Glyphs may reach past the logical box (accents, overhangs); the raster holds both, with a
    // pixel to spare for anti-aliasing.
    const double minX = std::min(ink.x, logical.x) - 1,
                 maxX = std::max(ink.x + ink.width, logical.x + logical.width) + 1;
    const double minY = y + std::min(ink.y, logical.y) - 1,
                 maxY = y + std::max(ink.y + ink.height, logical.y + logical.height) + 1;
    // Edges are rounded outwards to whole pixels. From -1 to 11 units at scale 1.5 and phase 0.25,
    // the edges are -1.25 and 16.75, so x0 is -2 and the raster is 19 wide.
    const int x0 = static_cast<int>(std::floor(minX * scale + r.phaseX));
    const int y0 = static_cast<int>(std::floor(minY * scale + r.phaseY));
    const int pw = std::max(1, static_cast<int>(std::ceil(maxX * scale + r.phaseX)) - x0);
    const int ph = std::max(1, static_cast<int>(std::ceil(maxY * scale + r.phaseY)) - y0);
    // A mask needs only coverage: a byte a pixel, and the quickest way through the compositor.
    Surface s(cairo_image_surface_create(r.mask ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, pw, ph));
    cairo_t* rc = cairo_create(s.get());
    // The shift comes before the scale because it is in device pixels. It undoes x0 and y0, so
    // painting the raster at that offset puts the text back at its phase.
    cairo_translate(rc, r.phaseX - x0, r.phaseY - y0);
    cairo_scale(rc, scale, scale);
    const Color c = r.color;
    cairo_pattern_t* gradient = nullptr;
    if (r.gradient) {
        const Color top = r.gradientTop, bottom = r.gradientBottom;
        // The gradient spans the text's logical height, not the label's box, and at least one unit
        // so that it never has zero length. It is set after the scale, so its coordinates are
        // canvas units.
        gradient =
            cairo_pattern_create_linear(0, y + logical.y, 0, y + logical.y + std::max(1, logical.height));
        // Of the label's colour only the alpha counts here, multiplied into both stops.
        cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a * c.a);
        cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a * c.a);
        cairo_set_source(rc, gradient);
    } else {
        // In a mask raster only the alpha of this colour is stored.
        cairo_set_source_rgba(rc, c.r, c.g, c.b, c.a);
    }
    cairo_move_to(rc, 0, y);
    pango_cairo_show_layout(rc, layout);
    if (gradient != nullptr) cairo_pattern_destroy(gradient);
    cairo_destroy(rc);
    g_object_unref(layout);
    return {std::move(s), x0, y0};
}

}  // namespace engine
