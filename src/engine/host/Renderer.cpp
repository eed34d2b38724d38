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

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

constexpr std::size_t kMaxCachedRasters = 768;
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
            row[x] = (static_cast<std::uint32_t>(std::lround(a)) << 24) | (static_cast<std::uint32_t>(std::lround(r)) << 16) |
                     (static_cast<std::uint32_t>(std::lround(g)) << 8) | static_cast<std::uint32_t>(std::lround(b));
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

struct Renderer::Impl {
    // LRU of rasters: most recently used at the front.
    using Entry = std::pair<std::string, Surface>;
    mutable std::list<Entry> lru;
    mutable std::unordered_map<std::string, std::list<Entry>::iterator> index;
    mutable std::unordered_map<std::string, RsvgHandle*> svgs;
    mutable std::unordered_map<std::string, bool> missingArt;

    ~Impl() {
        for (auto& [_, h] : svgs) {
            if (h != nullptr) g_object_unref(h);
        }
    }

    cairo_surface_t* find(const std::string& key) const {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        lru.splice(lru.begin(), lru, it->second);
        return it->second->second.get();
    }
    cairo_surface_t* put(const std::string& key, Surface s) const {
        lru.emplace_front(key, std::move(s));
        index[key] = lru.begin();
        while (lru.size() > kMaxCachedRasters) {
            index.erase(lru.back().first);
            lru.pop_back();
        }
        return lru.front().second.get();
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

Renderer::Renderer(Options options) : _impl(std::make_unique<Impl>()), _options(std::move(options)) {}
Renderer::~Renderer() = default;

std::size_t Renderer::cachedRasters() const { return _impl->lru.size(); }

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
        if (auto* img = dynamic_cast<const Image*>(o)) {
            if (img->color().a > 0.001f && enterRect(dc, *o, w, h, deviceScale)) {
                clipFill(cr, *img, w, h);
                const std::string file = img->sprite().empty() || !_options.resolveArt ? std::string()
                                                                                       : _options.resolveArt(img->sprite());
                RsvgHandle* svg = file.empty() ? nullptr : _impl->svg(file);
                if (const auto& texture = img->texture(); texture && texture->width() > 0) {
                    drawTexture(cr, *texture, w, h, img->color(), alpha);
                } else if (svg == nullptr) {
                    const Color c = img->color();
                    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
                    cairo_rectangle(cr, 0, 0, w, h);
                    cairo_fill(cr);
                } else {
                    const int pw = std::max(1, static_cast<int>(std::lround(w * deviceScale)));
                    const int ph = std::max(1, static_cast<int>(std::lround(h * deviceScale)));
                    const bool grey = img->material() == "Greyscale";
                    const std::string key = fmt::format("svg|{}|{}x{}|{}|{}|{}", file, pw, ph, colorKey(img->color()),
                                                        grey ? 1 : 0, img->preserveAspect() ? 1 : 0);
                    cairo_surface_t* raster = _impl->find(key);
                    if (raster == nullptr) {
                        Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
                        cairo_t* rc = cairo_create(s.get());
                        RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
                        if (!img->preserveAspect()) {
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
                        tintSurface(s.get(), img->color(), grey);
                        raster = _impl->put(key, std::move(s));
                    }
                    cairo_scale(cr, 1.0 / deviceScale, 1.0 / deviceScale);
                    cairo_set_source_surface(cr, raster, 0, 0);
                    cairo_paint_with_alpha(cr, alpha);
                }
            }
        } else if (auto* label = dynamic_cast<const Label*>(o)) {
            if (!label->text().empty() && label->color().a > 0.001f && enterRect(dc, *o, w, h, deviceScale)) {
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_cairo_context_set_resolution(pango_layout_get_context(layout), 72);
                pango_layout_context_changed(layout);
                PangoFontDescription* font = pango_font_description_from_string(
                    (label->font().empty() ? _options.fontFamily : label->font()).c_str());
                pango_font_description_set_absolute_size(font, label->fontSize() * PANGO_SCALE);
                if (label->bold()) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
                pango_layout_set_font_description(layout, font);
                pango_font_description_free(font);
                pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                if (!label->wrap()) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                const Vec2 factors = alignmentFactors(label->alignment());
                pango_layout_set_alignment(layout, factors.x < 0.25f ? PANGO_ALIGN_LEFT
                                                   : factors.x > 0.75f ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_CENTER);
                if (label->richText()) {
                    const std::string markup = richTextToPangoMarkup(label->text(), label->fontSize());
                    pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
                } else {
                    pango_layout_set_text(layout, label->text().c_str(), static_cast<int>(label->text().size()));
                }
                int tw = 0, th = 0;
                pango_layout_get_pixel_size(layout, &tw, &th);
                const double y = (h - th) * (1.0 - factors.y);
                const Color c = label->color();
                cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
                cairo_move_to(cr, 0, y);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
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
