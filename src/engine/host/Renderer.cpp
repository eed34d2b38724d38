#include "engine/host/Renderer.h"

#include "engine/Texture.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/host/RichText.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/DrawOrder.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"
#include "engine/widgets/RectMask.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

std::string colorKey(Color c) {
    auto q = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", q(c.r), q(c.g), q(c.b), q(c.a));
}

// Multiplies every pixel by a colour (premultiplied ARGB), and optionally desaturates first.
// A decoded picture scaled to its rect: straight RGBA to Cairo's premultiplied ARGB, once per draw
// (downloaded pictures are few and small).
void drawTexture(cairo_t* cr, const Texture& texture, double w, double h, Color tint, float alpha) {
    const int tw = texture.width(), th = texture.height();
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::uint8_t* in = texture.rgba().data();
    for (int y = 0; y < th; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < tw; ++x, in += 4) {
            const unsigned a = in[3];
            const unsigned r = in[0] * a / 255, g = in[1] * a / 255, b = in[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    cairo_save(cr);
    cairo_scale(cr, w / tw, h / th);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha * tint.a);
    cairo_restore(cr);
}

void tintSurface(cairo_surface_t* s, Color tint, bool greyscale) {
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
                const float l = 0.299f * r + 0.587f * g + 0.114f * b;
                r = g = b = l;
            }
            r *= tint.r * tint.a;
            g *= tint.g * tint.a;
            b *= tint.b * tint.a;
            a *= tint.a;
            // Values are never negative: adding a half and truncating rounds as lround does, without a call.
            row[x] = (static_cast<std::uint32_t>(a + 0.5f) << 24) | (static_cast<std::uint32_t>(r + 0.5f) << 16) |
                     (static_cast<std::uint32_t>(g + 0.5f) << 8) | static_cast<std::uint32_t>(b + 0.5f);
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

struct Renderer::Impl {
    explicit Impl(std::size_t capacityBytes) : capacity(capacityBytes) {}

    // LRU of rasters: most recently used at the front.
    struct Entry {
        std::string key;
        Surface surface;
        std::size_t bytes;
    };
    std::size_t capacity;
    mutable std::size_t bytes = 0;
    mutable std::list<Entry> lru;
    mutable std::unordered_map<std::string, std::list<Entry>::iterator> index;
    mutable std::unordered_map<std::string, RsvgHandle*> svgs;
    // Sprite path → art file ("" when there is none); asking the file system every frame costs more
    // than drawing the art.
    mutable std::unordered_map<std::string, std::string> resolved;

    ~Impl() {
        if (text != nullptr) g_object_unref(text);
        for (auto& [_, h] : svgs) {
            if (h != nullptr) g_object_unref(h);
        }
    }

    cairo_surface_t* find(const std::string& key) const {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        lru.splice(lru.begin(), lru, it->second);
        return it->second->surface.get();
    }
    // Where each cached text raster sits in its label's frame; dropped with the raster.
    mutable std::unordered_map<std::string, TextRaster> textIndex;
    mutable PangoContext* text = nullptr;
    mutable double textScale = 0;

    PangoContext* textContext(double scale) const {
        if (text == nullptr) {
            text = pango_font_map_create_context(pango_cairo_font_map_get_default());
            pango_cairo_context_set_resolution(text, 72);
            // The options an image surface gives its text, as drawing straight onto the frame did.
            cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_surface_get_font_options(probe, options);
            pango_cairo_context_set_font_options(text, options);
            cairo_font_options_destroy(options);
            cairo_surface_destroy(probe);
        }
        if (scale != textScale) {
            const PangoMatrix m = {scale, 0, 0, scale, 0, 0};
            pango_context_set_matrix(text, &m);
            textScale = scale;
        }
        return text;
    }

    // The scale each object was last drawn at. Art and text growing or shrinking in a tween (a popup
    // opening, a pulse) would otherwise be rasterised anew every frame, and text would cost the text
    // library a font lookup (and a thread) each time: while an object's scale changes, its raster is
    // made on a grid of half doublings, rounded up, and drawn scaled down the rest of the way. Once
    // the scale holds still the raster is exact again.
    mutable std::unordered_map<const Object*, double> lastScale;
    double rasterScaleFor(const Object* o, double deviceScale) const {
        auto [it, fresh] = lastScale.try_emplace(o, deviceScale);
        const bool steady = fresh || std::fabs(it->second - deviceScale) <= 1e-6 * deviceScale;
        it->second = deviceScale;
        if (steady) return deviceScale;
        return std::exp2(std::ceil(std::log2(deviceScale) * 2) / 2);
    }

    // The newest raster always stays, even alone above the bound: it is about to be drawn.
    cairo_surface_t* put(const std::string& key, Surface s) const {
        const std::size_t size = static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) *
                                 static_cast<std::size_t>(cairo_image_surface_get_height(s.get()));
        lru.push_front({key, std::move(s), size});
        index[key] = lru.begin();
        bytes += size;
        while (bytes > capacity && lru.size() > 1) {
            bytes -= lru.back().bytes;
            index.erase(lru.back().key);
            textIndex.erase(lru.back().key);
            lru.pop_back();
        }
        return lru.front().surface.get();
    }

    RsvgHandle* svg(const std::string& file) const {
        auto it = svgs.find(file);
        if (it != svgs.end()) return it->second;
        GError* error = nullptr;
        RsvgHandle* h = rsvg_handle_new_from_file(file.c_str(), &error);
        if (h == nullptr) {
            Log::warn("art '{}' cannot be read: {}", file, error != nullptr ? error->message : "unknown error");
            if (error != nullptr) g_error_free(error);
        }
        svgs[file] = h;
        return h;
    }
};

Renderer::Renderer(Options options)
    : _impl(std::make_unique<Impl>(options.rasterCacheBytes)), _options(std::move(options)) {}
Renderer::~Renderer() = default;

std::size_t Renderer::cachedRasters() const { return _impl->lru.size(); }
std::size_t Renderer::cachedRasterBytes() const { return _impl->bytes; }

Renderer::Fit Renderer::fit(int width, int height) const {
    Fit f;
    const float rw = _options.referenceSize.x, rh = _options.referenceSize.y;
    f.scale = std::min(static_cast<float>(width) / rw, static_cast<float>(height) / rh);
    if (!(f.scale > 0)) f.scale = 1;
    f.offsetX = (static_cast<float>(width) - rw * f.scale) / 2;
    f.offsetY = (static_cast<float>(height) - rh * f.scale) / 2;
    return f;
}

Vec2 Renderer::toCanvas(const Fit& f, float px, float py) const {
    return {(px - f.offsetX) / f.scale, _options.referenceSize.y - (py - f.offsetY) / f.scale};
}

namespace {

struct DrawContext {
    cairo_t* cr;
    Renderer::Fit fit;
    float referenceHeight;
};

// Puts the object's own frame on the Cairo matrix, then flips it so that (0, 0) is the rect's top-left
// corner and y runs down, as Cairo, Pango and SVG expect.
bool enterRect(const DrawContext& dc, const Object& o, double& w, double& h, double& deviceScale) {
    const Affine m = o.localToWorld();
    const Vec2 mn = o.rectMin();
    const Vec2 size = o.rectSize();
    w = size.x;
    h = size.y;
    if (!(w > 0.5 && h > 0.5)) return false;
    cairo_matrix_t canvas;
    cairo_matrix_init(&canvas, dc.fit.scale, 0, 0, -dc.fit.scale, dc.fit.offsetX, dc.fit.offsetY + dc.fit.scale * dc.referenceHeight);
    cairo_matrix_t object;
    cairo_matrix_init(&object, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_t local;
    cairo_matrix_init(&local, 1, 0, 0, -1, mn.x, mn.y + size.y);
    cairo_matrix_t tmp, full;
    cairo_matrix_multiply(&tmp, &local, &object);
    cairo_matrix_multiply(&full, &tmp, &canvas);
    cairo_set_matrix(dc.cr, &full);
    deviceScale = std::sqrt(std::fabs(full.xx * full.yy - full.xy * full.yx));
    return deviceScale > 1e-6;
}

void clipFill(cairo_t* cr, const Image& img, double w, double h) {
    float amount = img.fillAmount();
    if (img.hasMaterialFloat("_Amount")) amount = std::clamp(img.materialFloat("_Amount"), 0.0f, 1.0f);
    const bool filled = img.fillMethod() != Image::FillMethod::NONE || img.hasMaterialFloat("_Amount");
    if (!filled || amount >= 1) return;
    switch (img.fillMethod()) {
        case Image::FillMethod::VERTICAL:
            if (img.fillOrigin() == Image::FillOrigin::TOP) cairo_rectangle(cr, 0, 0, w, h * amount);
            else cairo_rectangle(cr, 0, h * (1 - amount), w, h * amount);
            break;
        case Image::FillMethod::RADIAL_360: {
            const double cx = w / 2, cy = h / 2, r = std::hypot(w, h);
            const double start = -kPi / 2;
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, r, start, start + 2 * kPi * amount);
            cairo_close_path(cr);
            break;
        }
        default:
            if (img.fillOrigin() == Image::FillOrigin::RIGHT) cairo_rectangle(cr, w * (1 - amount), 0, w * amount, h);
            else cairo_rectangle(cr, 0, 0, w * amount, h);
            break;
    }
    cairo_clip(cr);
}

}  // namespace

const std::string& Renderer::artFile(const std::string& sprite) const {
    static const std::string kNone;
    if (sprite.empty() || !_options.resolveArt) return kNone;
    auto it = _impl->resolved.find(sprite);
    if (it == _impl->resolved.end()) it = _impl->resolved.emplace(sprite, _options.resolveArt(sprite)).first;
    return it->second;
}

cairo_surface_t* Renderer::imageRaster(const Image& img, const std::string& file, RsvgHandle* svg, double w, double h,
                                       double deviceScale) const {
    const int pw = std::max(1, static_cast<int>(std::lround(w * deviceScale)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * deviceScale)));
    const bool grey = img.material() == "Greyscale";
    // The colour's opacity is applied when the raster is painted, so a fade reuses one raster.
    const Color tint{img.color().r, img.color().g, img.color().b, 1};
    const std::string key = fmt::format("svg|{}|{}x{}|{}|{}|{}", file, pw, ph, colorKey(tint), grey ? 1 : 0,
                                        img.preserveAspect() ? 1 : 0);
    if (cairo_surface_t* raster = _impl->find(key)) return raster;
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    cairo_t* rc = cairo_create(s.get());
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    if (!img.preserveAspect()) {
        // Stretch the art to the rect, as a sliced UI sprite would.
        double iw = 0, ih = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(svg, &iw, &ih) && iw > 0 && ih > 0) {
            cairo_scale(rc, pw / iw, ph / ih);
            viewport = {0, 0, iw, ih};
        }
    }
    GError* error = nullptr;
    rsvg_handle_render_document(svg, rc, &viewport, &error);
    if (error != nullptr) g_error_free(error);
    cairo_destroy(rc);
    tintSurface(s.get(), tint, grey);
    return _impl->put(key, std::move(s));
}

Renderer::TextRaster Renderer::textRaster(const Label& label, double w, double h, double deviceScale, double phaseX,
                                          double phaseY) const {
    // Text is laid out in canvas units under a pure scale, so every label at one window size shares
    // the font set the text library looked up once; the object's own rotation and position are
    // applied when the raster is painted.
    const double scale = std::max(1.0 / 64, std::round(deviceScale * 256) / 256);
    const Color c = label.color();
    std::string key = fmt::format("txt|{}|{:.3f}|{:d}{:d}{:d}|{}|{:.2f}x{:.2f}|{:.4f}|{:.3f},{:.3f}|{}|{}",
                                  label.font(), label.fontSize(), label.bold(), label.wrap(), label.richText(),
                                  static_cast<int>(label.alignment()), w, h, scale, phaseX, phaseY,
                                  colorKey(Color{c.r, c.g, c.b, c.a}), label.text());
    if (label.hasVerticalGradient())
        key += fmt::format("|grad|{}|{}", colorKey(label.gradientTop()), colorKey(label.gradientBottom()));
    if (auto it = _impl->textIndex.find(key); it != _impl->textIndex.end()) {
        _impl->lru.splice(_impl->lru.begin(), _impl->lru, _impl->index.at(key));
        return it->second;
    }
    PangoContext* context = _impl->textContext(scale);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font =
        pango_font_description_from_string((label.font().empty() ? _options.fontFamily : label.font()).c_str());
    pango_font_description_set_absolute_size(font, label.fontSize() * PANGO_SCALE);
    if (label.bold()) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (!label.wrap()) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    const Vec2 factors = alignmentFactors(label.alignment());
    pango_layout_set_alignment(layout, factors.x < 0.25f   ? PANGO_ALIGN_LEFT
                                       : factors.x > 0.75f ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_CENTER);
    if (label.richText()) {
        const std::string markup = richTextToPangoMarkup(label.text(), label.fontSize());
        pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
    } else {
        pango_layout_set_text(layout, label.text().c_str(), static_cast<int>(label.text().size()));
    }
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    if (label.wrap()) {
        // A word wider than its label would be split mid-word ("POWE / R"): the text shrinks until
        // every word fits its line, as designers expect of a button's label.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        float size = label.fontSize();
        for (int attempt = 0; attempt < 4; ++attempt) {
            pango_layout_get_pixel_extents(layout, &ink, &logical);
            if (logical.width <= w + 0.5 || size <= 6) break;
            size = std::max(6.0f, size * static_cast<float>(w / logical.width) * 0.98f);
            PangoFontDescription* smaller = pango_font_description_copy(pango_layout_get_font_description(layout));
            pango_font_description_set_absolute_size(smaller, size * PANGO_SCALE);
            pango_layout_set_font_description(layout, smaller);
            pango_font_description_free(smaller);
        }
        if (logical.width > w + 0.5) {
            // Still too wide (a long word at the smallest size): split it after all.
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_get_pixel_extents(layout, &ink, &logical);
        }
    }
    const double y = (h - logical.height) * (1.0 - factors.y);
    // Glyphs may reach past the logical box (accents, overhangs); the raster holds both, with a
    // pixel to spare for anti-aliasing.
    const double minX = std::min(ink.x, logical.x) - 1, maxX = std::max(ink.x + ink.width, logical.x + logical.width) + 1;
    const double minY = y + std::min(ink.y, logical.y) - 1,
                 maxY = y + std::max(ink.y + ink.height, logical.y + logical.height) + 1;
    const int x0 = static_cast<int>(std::floor(minX * scale + phaseX));
    const int y0 = static_cast<int>(std::floor(minY * scale + phaseY));
    const int pw = std::max(1, static_cast<int>(std::ceil(maxX * scale + phaseX)) - x0);
    const int ph = std::max(1, static_cast<int>(std::ceil(maxY * scale + phaseY)) - y0);
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    cairo_t* rc = cairo_create(s.get());
    cairo_translate(rc, phaseX - x0, phaseY - y0);
    cairo_scale(rc, scale, scale);
    cairo_pattern_t* gradient = nullptr;
    if (label.hasVerticalGradient()) {
        const Color top = label.gradientTop(), bottom = label.gradientBottom();
        gradient = cairo_pattern_create_linear(0, y + logical.y, 0, y + logical.y + std::max(1, logical.height));
        cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a * c.a);
        cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a * c.a);
        cairo_set_source(rc, gradient);
    } else {
        cairo_set_source_rgba(rc, c.r, c.g, c.b, c.a);
    }
    cairo_move_to(rc, 0, y);
    pango_cairo_show_layout(rc, layout);
    if (gradient != nullptr) cairo_pattern_destroy(gradient);
    cairo_destroy(rc);
    g_object_unref(layout);
    TextRaster raster{_impl->put(key, std::move(s)), x0, y0, scale};
    _impl->textIndex[key] = raster;
    return raster;
}

void Renderer::draw(const World& world, cairo_t* cr, int width, int height) const {
    DrawContext dc{cr, fit(width, height), _options.referenceSize.y};
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, _options.letterbox.r, _options.letterbox.g, _options.letterbox.b, _options.letterbox.a);
    cairo_paint(cr);
    cairo_rectangle(cr, dc.fit.offsetX, dc.fit.offsetY, _options.referenceSize.x * dc.fit.scale,
                    _options.referenceSize.y * dc.fit.scale);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, _options.background.r, _options.background.g, _options.background.b,
                          _options.background.a);
    cairo_paint(cr);

    for (Object* o : DrawOrder::collect(world)) {
        const float alpha = effectiveAlpha(o);
        if (alpha <= 0.001f) continue;
        double w = 0, h = 0, deviceScale = 1;
        cairo_save(cr);
        if (const RectMask* mask = RectMask::enclosing(*o)) {
            double mw = 0, mh = 0, ms = 1;
            if (!enterRect(dc, *mask, mw, mh, ms)) {
                cairo_restore(cr);
                continue;
            }
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 0, mw, mh);
            cairo_clip(cr);
        }
        if (auto* img = dynamic_cast<const Image*>(o)) {
            if (img->color().a > 0.001f && enterRect(dc, *o, w, h, deviceScale)) {
                clipFill(cr, *img, w, h);
                const std::string& file = artFile(img->sprite());
                RsvgHandle* svg = file.empty() ? nullptr : _impl->svg(file);
                if (const auto& texture = img->texture(); texture && texture->width() > 0) {
                    drawTexture(cr, *texture, w, h, img->color(), alpha);
                } else if (svg == nullptr) {
                    const Color c = img->color();
                    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
                    cairo_rectangle(cr, 0, 0, w, h);
                    cairo_fill(cr);
                } else {
                    const double rasterScale = _impl->rasterScaleFor(o, deviceScale);
                    cairo_surface_t* raster = imageRaster(*img, file, svg, w, h, rasterScale);
                    cairo_scale(cr, 1.0 / rasterScale, 1.0 / rasterScale);
                    cairo_set_source_surface(cr, raster, 0, 0);
                    cairo_paint_with_alpha(cr, alpha * img->color().a);
                }
            }
        } else if (auto* label = dynamic_cast<const Label*>(o)) {
            if (!label->text().empty() && label->color().a > 0.001f && enterRect(dc, *o, w, h, deviceScale)) {
                cairo_matrix_t m;
                cairo_get_matrix(cr, &m);
                // Upright text lands on whole device pixels with its sub-pixel phase baked into the
                // raster, so it is as sharp as text drawn straight onto the frame.
                const double layoutScale = _impl->rasterScaleFor(o, deviceScale);
                const bool upright = std::fabs(m.xy) < 1e-6 && std::fabs(m.yx) < 1e-6 && m.xx > 0 && m.yy > 0 &&
                                     layoutScale == deviceScale;
                double phaseX = 0, phaseY = 0;
                if (upright) {
                    phaseX = std::round((m.x0 - std::floor(m.x0)) * 8) / 8;
                    phaseY = std::round((m.y0 - std::floor(m.y0)) * 8) / 8;
                }
                const TextRaster text = textRaster(*label, w, h, layoutScale, phaseX, phaseY);
                if (upright) {
                    cairo_identity_matrix(cr);
                    cairo_translate(cr, std::floor(m.x0) + text.pixelX, std::floor(m.y0) + text.pixelY);
                } else {
                    cairo_scale(cr, 1.0 / text.scale, 1.0 / text.scale);
                    cairo_translate(cr, text.pixelX - phaseX, text.pixelY - phaseY);
                }
                cairo_set_source_surface(cr, text.surface, 0, 0);
                cairo_paint_with_alpha(cr, alpha);
            }
        } else if (auto* emitter = dynamic_cast<const ParticleEmitter*>(o)) {
            const Vec2 size = o->rectSize();
            if (enterRect(dc, *o, w, h, deviceScale)) {
                const Vec2 mn = o->rectMin();
                for (const auto& p : emitter->particles()) {
                    // Particles live in the emitter's frame (y up); the rect frame is y down.
                    const double px = p.position.x - mn.x, py = (mn.y + size.y) - p.position.y;
                    cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a * alpha);
                    cairo_arc(cr, px, py, std::max(0.5f, p.size / 2), 0, 2 * kPi);
                    cairo_fill(cr);
                }
            }
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
    extendIntoLetterbox(cr, dc.fit, width, height);
}

void Renderer::extendIntoLetterbox(cairo_t* cr, const Fit& f, int width, int height) const {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(target) < width ||
        cairo_image_surface_get_height(target) < height)
        return;
    const int left = std::clamp(static_cast<int>(std::ceil(f.offsetX)), 0, width);
    const int right = std::clamp(static_cast<int>(std::floor(f.offsetX + _options.referenceSize.x * f.scale)), left, width);
    const int top = std::clamp(static_cast<int>(std::ceil(f.offsetY)), 0, height);
    const int bottom = std::clamp(static_cast<int>(std::floor(f.offsetY + _options.referenceSize.y * f.scale)), top, height);
    if ((left == 0 && right == width && top == 0 && bottom == height) || right - left < 1 || bottom - top < 1) return;
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // The bars continue the scene's own edge, dimmed so the play area still reads as the play area.
    auto dim = [](std::uint32_t p) {
        const std::uint32_t rb = ((p & 0x00ff00ffu) * 5 >> 3) & 0x00ff00ffu;
        const std::uint32_t g = ((p & 0x0000ff00u) * 5 >> 3) & 0x0000ff00u;
        return 0xff000000u | rb | g;
    };
    auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride); };
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* r = row(y);
        const std::uint32_t l = dim(r[left]), rr = dim(r[right - 1]);
        for (int x = 0; x < left; ++x) r[x] = l;
        for (int x = right; x < width; ++x) r[x] = rr;
    }
    for (int y = 0; y < top; ++y) {
        const std::uint32_t* src = row(top);
        std::uint32_t* r = row(y);
        for (int x = 0; x < width; ++x) r[x] = dim(src[x]);
    }
    for (int y = bottom; y < height; ++y) {
        const std::uint32_t* src = row(bottom - 1);
        std::uint32_t* r = row(y);
        for (int x = 0; x < width; ++x) r[x] = dim(src[x]);
    }
    cairo_surface_mark_dirty(target);
}

namespace {

// FNV-1a over the bytes of the values fed to it.
struct Hasher {
    std::uint64_t h = 1469598103934665603ULL;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(Color c) { add(std::array<float, 4>{c.r, c.g, c.b, c.a}); }
    void add(Vec2 v) { add(std::array<float, 2>{v.x, v.y}); }
    void frame(const Object& o) {
        const Affine m = o.localToWorld();
        add(std::array<float, 6>{m.a, m.b, m.c, m.d, m.tx, m.ty});
        add(o.rectMin());
        add(o.rectSize());
    }
};

}  // namespace

std::uint64_t Renderer::fingerprint(const World& world, int width, int height) const {
    Hasher hash;
    hash.add(width);
    hash.add(height);
    for (Object* o : DrawOrder::collect(world)) {
        const float alpha = effectiveAlpha(o);
        if (alpha <= 0.001f) continue;
        if (auto* img = dynamic_cast<const Image*>(o)) {
            hash.add('i');
            hash.add(o);
            hash.add(alpha);
            hash.frame(*o);
            hash.add(img->color());
            hash.add(img->sprite());
            hash.add(img->material());
            hash.add(img->preserveAspect());
            hash.add(img->fillMethod());
            hash.add(img->fillOrigin());
            hash.add(img->fillAmount());
            for (const auto& [name, value] : img->materialFloats()) {
                hash.add(name);
                hash.add(value);
            }
        } else if (auto* label = dynamic_cast<const Label*>(o)) {
            hash.add('l');
            hash.add(o);
            hash.add(alpha);
            hash.frame(*o);
            hash.add(label->text());
            hash.add(label->color());
            hash.add(label->font());
            hash.add(label->fontSize());
            hash.add(label->bold());
            hash.add(label->wrap());
            hash.add(label->richText());
            hash.add(label->alignment());
            if (label->hasVerticalGradient()) {
                hash.add(label->gradientTop());
                hash.add(label->gradientBottom());
            }
        } else if (auto* emitter = dynamic_cast<const ParticleEmitter*>(o)) {
            hash.add('p');
            hash.add(o);
            hash.add(alpha);
            hash.frame(*o);
            for (const auto& p : emitter->particles()) {
                hash.add(p.position);
                hash.add(p.color);
                hash.add(p.size);
            }
        }
    }
    return hash.h;
}

namespace {

void collectImages(Object* o, std::vector<const Image*>& out) {
    if (o == nullptr || o->isDestroyed()) return;
    if (auto* img = dynamic_cast<const Image*>(o)) out.push_back(img);
    for (std::size_t i = 0; i < o->childCount(); ++i) collectImages(o->child(i), out);
}

}  // namespace

void Renderer::warm(const World& world, int width, int height) const {
    // Inactive screens too: their art is what a first tap on them would otherwise wait for.
    std::vector<const Image*> images;
    collectImages(world.persistentRoot(), images);
    collectImages(world.sceneRoot(), images);
    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    cairo_t* cr = cairo_create(scratch.get());
    DrawContext dc{cr, fit(width, height), _options.referenceSize.y};
    for (const Image* img : images) {
        const std::string& file = artFile(img->sprite());
        RsvgHandle* svg = file.empty() ? nullptr : _impl->svg(file);
        double w = 0, h = 0, deviceScale = 1;
        if (svg == nullptr || img->color().a <= 0.001f || !enterRect(dc, *img, w, h, deviceScale)) continue;
        // Art only fits the cache up to its bound; past that, warming would push out what is on screen.
        if (_impl->bytes + static_cast<std::size_t>(w * deviceScale * h * deviceScale * 4) > _impl->capacity) break;
        imageRaster(*img, file, svg, w, h, deviceScale);
    }
    cairo_destroy(cr);
}

bool Renderer::writePng(const World& world, const std::string& path, int width, int height) const {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(surface.get());
    draw(world, cr, width, height);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        Log::error("cannot write screenshot '{}': {}", path, cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace engine
