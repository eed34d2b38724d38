#include "engine/host/Renderer.h"

#include "engine/Texture.h"

#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/host/AffineBlit.h"
#include "engine/host/FadeBlend.h"
#include "engine/host/FadeFrames.h"
#include "engine/host/Rasterize.h"
#include "engine/host/RasterWorker.h"
#include "engine/widgets/CachedLayer.h"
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
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// A piece this faint (the first frames of a fade-in) is not missed while the worker makes its raster.
constexpr float kDeferAlpha = 0.06f;
// Below this own scale, text too small to read may wait for its raster the same way.
constexpr double kDeferScale = 0.05;

// A number, as a count shows it: figures, signs, grouping and spaces.
bool figuresOnly(const std::string& text) {
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '-' && c != ',' && c != '.' && c != ' ')
            return false;
    }
    return digit;
}

// Nor is text this small, its letters a few pixels high (amounts popping in from nothing): laying
// it out here cost a millisecond or two for each new size. Nor art this small.
constexpr double kDeferTextPixels = 8;
constexpr double kDeferArtPixels = 24;
// The smallest a raster is drawn at against its own size.
constexpr double kSmallestShrink = 1.0 / 48;
// The grid, in target pixels, that the boxes of moving particles are widened to.
constexpr int kParticleCell = 32;

// Every frame asks each object what it is several times over; a dynamic_cast compares type names
// across libraries, the kind tags do not.
const Image* asImage(const Object* o) {
    return o->isKind(OBJECT_KIND_IMAGE) ? static_cast<const Image*>(o) : nullptr;
}
const Label* asLabel(const Object* o) {
    return o->isKind(OBJECT_KIND_LABEL) ? static_cast<const Label*>(o) : nullptr;
}
const ParticleEmitter* asEmitter(const Object* o) {
    return o->isKind(OBJECT_KIND_PARTICLE_EMITTER) ? static_cast<const ParticleEmitter*>(o) : nullptr;
}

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

}  // namespace

struct Renderer::Piece {
    enum class Kind { ART, TEXTURE, FLAT, TEXT, PARTICLES, LAYER, GROUP };
    const Object* object = nullptr;
    Kind kind = Kind::FLAT;
    // The object's rect frame (top-left origin, y down) in target pixels.
    cairo_matrix_t matrix{};
    double w = 0;
    double h = 0;
    float alpha = 1;
    cairo_surface_t* raster = nullptr;
    double rasterScale = 1;
    TextRaster text;
    bool upright = false;
    // Text laid out at the size it grows to and drawn smaller while it grows (bilinearly).
    bool restSized = false;
    // Drawn from another raster of its look while its own is made: filtered bilinearly whatever the
    // scale, as it shows for a frame or two while it moves (Cairo's wider filter cost a headline
    // zooming in 2-3 ms a frame at 1280x720).
    bool standIn = false;
    double phaseX = 0;
    double phaseY = 0;
    Box box;
    // Under a RectMask: the mask's rect frame and size, which clip the piece when painted.
    bool clipped = false;
    cairo_matrix_t clipMatrix{};
    double clipW = 0;
    double clipH = 0;
    // Everything that decides this piece's pixels, and what it is drawn over.
    std::uint64_t hash = 0;
    // The same before what it is drawn over joined in.
    std::uint64_t own = 0;
    // A layer opaque in a disc of this radius around (coverX, coverY), target pixels (0: none):
    // what lies under it there is not painted.
    double coverRadius = 0;
    double coverX = 0;
    double coverY = 0;
    // Turned and moving fast enough that its edges blur: painted from the nearest raster pixels.
    bool fast = false;
    // Turned, and where it was in the last two frames: painted from a copy turned once.
    bool still = false;
    // A layer's picture's outline (art's is looked up by its raster).
    const AffineOutline* outline = nullptr;
};

struct Renderer::Impl {
    explicit Impl(std::size_t capacityBytes) : configured(capacityBytes), capacity(capacityBytes) {}

    // LRU of rasters: most recently used at the front.
    struct Entry {
        std::string key;
        Surface surface;
        std::size_t bytes;
        // The frame that last used it: a frame's own rasters stay until it is painted.
        std::uint32_t frame = 0;
    };
    mutable std::uint32_t frame = 0;
    std::size_t configured;
    mutable std::size_t capacity;
    mutable std::size_t bytes = 0;
    void sizeFor(int width, int height) const {
        if (configured == 0)
            capacity = std::max<std::size_t>(
                8u << 20, 6 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    }
    // Two frames of pixels a fade works in (the frame beneath its dim, a group's picture), made for
    // the window's size on a thread of their own when a popup is about to open (prefetch) or as its
    // fade starts, and given back a second after they were last used. A frame that finds them not
    // made yet goes without them (when there is a worker, as the game has).
    mutable FadeFrames fade;
    mutable int fadeWidth = 0;
    mutable int fadeHeight = 0;
    // The world frame they were last used in, and whether the last drawn frame had a window dim.
    mutable std::uint64_t fadeUsed = 0;
    static constexpr std::uint64_t kFadeFramesKept = 60;
    // The group whose picture is in the picture frame.
    mutable const Object* pictureOwner = nullptr;
    bool fadeFramesFor(int width, int height, std::uint64_t worldFrame) const {
        fadeUsed = worldFrame;
        if (width == fadeWidth && height == fadeHeight && fade.held()) return true;
        if (fade.held()) dropFadeFrames();
        // With no worker everything is made when drawn, these too.
        if (!fade.tryAcquire(width, height, !worker)) return false;
        fadeWidth = width;
        fadeHeight = height;
        return true;
    }
    void requestFadeFrames() const {
        if (shownWidth <= 0 || shownHeight <= 0) return;
        fade.request(shownWidth, shownHeight);
        fadeUsed = worldFrame;
    }
    // A group on screen from its picture in the fade's frame keeps a copy of it when some raster of
    // its pieces has left the cache meanwhile: given back to its pieces, it would need them made
    // again (the wheel's rays took 20 ms to make a second after the popup had opened).
    template <class Picture>
    bool piecesCached(const Picture& g) const {
        for (const Object* o : g.insideObjects) {
            if (auto a = artKeys.find(o); a != artKeys.end() && index.count(a->second.key) == 0) return false;
            if (auto t = textKeys.find(o); t != textKeys.end() && textIndex.count(t->second.key) == 0)
                return false;
        }
        return true;
    }
    template <class Picture>
    bool keepPicture(Picture& g) const {
        cairo_surface_t* inFade = g.surface.get();
        const int w = cairo_image_surface_get_width(inFade), h = cairo_image_surface_get_height(inFade);
        Surface own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(own.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_flush(own.get());
        const int from = cairo_image_surface_get_stride(inFade),
                  to = cairo_image_surface_get_stride(own.get());
        const unsigned char* src = cairo_image_surface_get_data(inFade);
        unsigned char* dst = cairo_image_surface_get_data(own.get());
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * to,
                        src + static_cast<std::ptrdiff_t>(y) * from, static_cast<std::size_t>(w) * 4);
        cairo_surface_mark_dirty(own.get());
        g.surface = std::move(own);
        return true;
    }
    void dropFadeFrames() const {
        beneath = {};
        for (auto& [group, g] : groups) {
            if (g.surface && fade.picture() != nullptr &&
                cairo_image_surface_get_data(g.surface.get()) == reinterpret_cast<unsigned char*>(fade.picture())) {
                if (g.pictured == frame && !piecesCached(g) && keepPicture(g)) continue;
                if (g.pictured == frame) retire(group, g);
                g.surface.reset();
            }
        }
        pictureOwner = nullptr;
        fadeWidth = fadeHeight = 0;
        fade.release();
    }
    // Art that rasterised fully transparent (an invisible hit area, a frame with no panel) keeps
    // a one-pixel raster and is not painted.
    mutable std::unordered_map<const cairo_surface_t*, bool> blank;
    // Large art with no transparent pixel: what lies under it when it covers the target is not drawn.
    mutable std::unordered_set<const cairo_surface_t*> opaque;
    // Where each raster painted turned shows, found the first time it is painted so.
    mutable std::unordered_map<const cairo_surface_t*, AffineOutline> outlines;
    const AffineOutline* outlineFor(cairo_surface_t* raster) const {
        auto [it, fresh] = outlines.try_emplace(raster);
        if (fresh)
            it->second =
                outlineOf(cairo_image_surface_get_data(raster), cairo_image_surface_get_stride(raster),
                          cairo_image_surface_get_width(raster), cairo_image_surface_get_height(raster));
        return &it->second;
    }
    // How far each turned piece moved on the target in its last two world frames, at most (a frame
    // without a physics step between two with one does not count as holding still).
    struct Motion {
        std::uint64_t frame = 0;
        cairo_matrix_t matrix{};
        double moved = 0;
        double movedBefore = 0;
        // The first world frame of its current run of frames.
        std::uint64_t since = 0;
    };
    mutable std::unordered_map<const Object*, Motion> motion;
    // Only in the window's frames: a screenshot is always drawn filtered.
    mutable bool windowFrame = false;
    // Pixels a frame at the rect's corners: a wheel's rim then moves five or more, too fast to follow.
    static constexpr double kFastPixels = 8;
    const Motion& motionOf(const Object* o, const cairo_matrix_t& m, double w, double h,
                           std::uint64_t worldFrame) const {
        auto [it, fresh] = motion.try_emplace(o);
        Motion& seen = it->second;
        if (fresh || (seen.frame != worldFrame && seen.frame + 1 != worldFrame)) {
            seen = {worldFrame, m, 0, 0, worldFrame};
        } else if (seen.frame != worldFrame) {
            double far = 0;
            for (const auto& [x, y] :
                 std::array<std::pair<double, double>, 4>{{{0, 0}, {w, 0}, {0, h}, {w, h}}}) {
                double ax = x, ay = y, bx = x, by = y;
                cairo_matrix_transform_point(&seen.matrix, &ax, &ay);
                cairo_matrix_transform_point(&m, &bx, &by);
                far = std::max(far, std::hypot(bx - ax, by - ay));
            }
            seen.movedBefore = seen.moved;
            seen.moved = far;
            seen.matrix = m;
            seen.frame = worldFrame;
        }
        return seen;
    }
    // Sets p.fast and p.still from how the turned piece `o` moved, at its frame p.matrix (fast only in
    // or as a layer that allows it).
    void noteMotion(Piece& p, const Object* o, std::uint64_t worldFrame) const {
        const Motion& seen = motionOf(o, p.matrix, p.w, p.h, worldFrame);
        const CachedLayer* layer = o->isKind(OBJECT_KIND_CACHED_LAYER) ? static_cast<const CachedLayer*>(o)
                                                                         : CachedLayer::enclosing(*o);
        p.fast = windowFrame && layer != nullptr && layer->coarseWhileFast() &&
                 std::max(seen.moved, seen.movedBefore) >= kFastPixels;
        // Not in the first frames it is seen turned: it may have only started to turn.
        p.still = windowFrame && seen.moved == 0 && seen.movedBefore == 0 && worldFrame >= seen.since + 2;
    }
    // A turned piece that holds still is painted from a copy of itself turned once, at its place on
    // the target: the wheel's slices while only their contents grow, the wheel at rest after a spin.
    struct TurnedCopy {
        const cairo_surface_t* raster = nullptr;
        cairo_matrix_t toTarget{};
        float alpha = 0;
        Renderer::Box box;
        Surface surface;
        std::uint32_t frame = 0;
    };
    mutable std::unordered_map<const Object*, TurnedCopy> turnedCopies;
    mutable std::size_t turnedCopyBytes = 0;
    static constexpr std::size_t kTurnedCopyBytes = 24u << 20;
    void forgetOldTurnedCopies() const {
        for (auto it = turnedCopies.begin(); it != turnedCopies.end();) {
            if (it->second.frame + 30 < frame) {
                turnedCopyBytes -=
                    static_cast<std::size_t>(cairo_image_surface_get_stride(it->second.surface.get())) *
                    static_cast<std::size_t>(cairo_image_surface_get_height(it->second.surface.get()));
                it = turnedCopies.erase(it);
            } else {
                ++it;
            }
        }
    }
    void forgetOldMotion(std::uint64_t worldFrame) const {
        if (worldFrame % 600 != 0) return;
        for (auto it = motion.begin(); it != motion.end();)
            it = it->second.frame + 600 < worldFrame ? motion.erase(it) : std::next(it);
    }
    mutable std::list<Entry> lru;
    mutable std::unordered_map<std::string, std::list<Entry>::iterator> index;
    // Parsed art of this thread, with the frame it last rasterised: a parsed file takes about twenty
    // times its size in memory and is read again in a fraction of a millisecond, so files not
    // rasterised for a few seconds let go of their parse.
    struct ParsedSvg {
        RsvgHandle* handle = nullptr;
        std::uint32_t frame = 0;
    };
    mutable std::unordered_map<std::string, ParsedSvg> svgs;
    // Whether each art file parses at all (else it is drawn as a flat colour); kept after its parse goes.
    mutable std::unordered_map<std::string, bool> readable;
    // Sprite path → art file ("" when there is none); asking the file system every frame costs more
    // than drawing the art.
    mutable std::unordered_map<std::string, std::string> resolved;

    // What the target of drawChanges() shows: per object, the hash and pixels of its last piece.
    struct Shown {
        std::uint64_t hash = 0;
        Box box;
        std::uint32_t stamp = 0;
        // The stamp it last looked different at.
        std::uint32_t changed = 0;
    };
    mutable std::unordered_map<const Object*, Shown> shown;
    // The world's pictures as warmPart() last found them, and the first it has not looked at yet.
    mutable std::vector<Ref<Object>> warmQueue;
    mutable std::size_t warmNext = 0;
    mutable std::vector<const Object*> warmObjectsScratch;
    mutable RasterPlan warmPlanScratch;
    // Each particle emitter's particles as last shown, a box each: a shower of coins over the whole
    // table changes a few hundred small squares, not the whole frame under their common box.
    mutable std::unordered_map<const Object*, std::vector<Box>> particlesShown;
    mutable std::vector<Box> particlesNow;
    mutable std::vector<char> ownDamage;
    mutable int shownWidth = 0;
    mutable int shownHeight = 0;
    mutable std::uint32_t shownStamp = 0;
    mutable std::uint64_t shownFingerprint = 0;
    // shownFingerprint is that of the frame on the target (it is not when the last frame skipped it).
    mutable bool fingerprintShown = false;
    // How many frames in a row drawChanges() drew something.
    mutable int changedFrames = 0;
    // Some object was drawn from a raster of an in-between scale in the last prepared frame.
    mutable bool unsettled = false;
    // Some piece of the last prepared frame was left out until the worker has its raster.
    mutable bool awaiting = false;
    // Frames drawChanges() may still show as the bare background while the worker makes what the
    // screen shows (holdUntilWhole); 0: none.
    mutable int holdFrames = 0;
    // Reused from frame to frame, so a frame allocates nothing for its list of pieces.
    mutable std::vector<Piece> pieces;

    // Each cached layer's picture (with a transparent border of one pixel, so that its turned edges
    // blend off as its pieces' would) and what it shows.
    struct LayerPicture {
        std::uint64_t content = 0;
        Surface surface;
        std::uint32_t frame = 0;
        // What is inside now, and since which world frame it has looked so.
        std::uint64_t seen = 0;
        std::uint64_t seenSince = 0;
        // Around the picture's centre, in its pixels: every pixel nearer than `opaque` is opaque,
        // and none farther than `visible` shows. A disc turning stays inside both circles.
        double opaque = 0;
        double visible = 0;
        AffineOutline outline;
        // The world frame since which its next picture waits for the worker's rasters (0: it does not).
        std::uint64_t waitFrom = 0;
    };
    mutable std::unordered_map<const Object*, LayerPicture> layers;
    mutable std::vector<Piece> layerPieces;
    mutable std::size_t layerRedraws = 0;

    // A fading group's picture: what is inside it drawn once in target pixels over `box`, painted
    // at the group's alpha while only that alpha moves.
    struct GroupPicture {
        std::uint64_t content = 0;
        Surface surface;
        Box box;
        // The last prepared frame that saw the group, drew it, and drew it from its picture.
        std::uint32_t frame = 0;
        std::uint32_t drawn = 0;
        std::uint32_t pictured = 0;
        std::uint64_t seen = 0;
        std::uint64_t seenSince = 0;
        // Its alpha in the last prepared frame that saw it.
        float alpha = 0;
        // One past the world frame since which it waits for its rasters (0: it does not).
        std::uint64_t waitFrom = 0;
        // Its pieces as the picture shows them: each with its hash and the piece it lies on (null:
        // the first), so that when the picture gives way to its pieces those unchanged are not painted.
        std::vector<Shown> inside;
        std::vector<const Object*> insideObjects;
        std::vector<const Object*> insideBelow;
    };
    // Pieces the target shows from a picture just given up, by object: no damage where they agree.
    struct Pictured {
        std::uint64_t hash = 0;
        const Object* below = nullptr;
        Box box;
        bool seen = false;
    };
    mutable std::unordered_map<const Object*, Pictured> retired;
    mutable std::unordered_set<const Object*> retiredGroups;
    void retire(const Object* group, const GroupPicture& g) const {
        retiredGroups.insert(group);
        for (std::size_t k = 0; k < g.inside.size(); ++k)
            retired[g.insideObjects[k]] = {g.inside[k].hash, g.insideBelow[k], g.inside[k].box, false};
    }
    mutable std::unordered_map<const Object*, GroupPicture> groups;
    bool picturedLastFrame(const Object* group) const {
        auto it = groups.find(group);
        return it != groups.end() && it->second.surface && it->second.pictured + 1 == frame;
    }
    mutable std::vector<Piece> groupPieces;
    // The world frame of the frame being prepared, and the tweens of its world.
    mutable std::uint64_t worldFrame = 0;
    mutable const TweenRunner* tweens = nullptr;
    mutable std::size_t groupRedraws = 0;
    // Set while a group appearing in a fade asks for its rasters: all of them may come later.
    mutable bool deferFading = false;
    // Pictures only live while their group fades; entries of groups gone leave after a few seconds.
    void forgetOldGroups() const {
        for (auto it = groups.begin(); it != groups.end();) {
            if (it->second.pictured != frame) {
                it->second.surface.reset();
                if (pictureOwner == it->first) pictureOwner = nullptr;
            }
            it = it->second.frame + 240 < frame ? groups.erase(it) : std::next(it);
        }
    }

    // The frame beneath a window dim, and per object what it shows (as `shown`): while the dim is
    // up, whatever changes above it is repainted over a copy of it instead of everything beneath.
    struct Beneath {
        Surface surface;
        const Object* dim = nullptr;
        std::unordered_map<const Object*, Shown> shown;
        std::uint32_t stamp = 0;
        // The pieces it holds, from the first: those beneath the dim, and once they have held still
        // a while, the dim and what lies on it up to the first piece that moves (a wheel's glows,
        // rim and settled slices under the slices still springing out).
        std::size_t count = 0;
    };
    mutable Beneath beneath;
    mutable std::size_t keptBeneath = 0;
    // A layer out of sight for a few seconds gives its picture back.
    void forgetOldLayers() const {
        for (auto it = layers.begin(); it != layers.end();)
            it = it->second.frame + 240 < frame ? layers.erase(it) : std::next(it);
    }

    ~Impl() {
        if (text != nullptr) g_object_unref(text);
        for (auto& [_, parsed] : svgs) {
            if (parsed.handle != nullptr) g_object_unref(parsed.handle);
        }
    }

    cairo_surface_t* find(const std::string& key) const {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        lru.splice(lru.begin(), lru, it->second);
        it->second->frame = frame;
        return it->second->surface.get();
    }
    // Where each cached text raster sits in its label's frame; dropped with the raster.
    mutable std::unordered_map<std::string, TextRaster> textIndex;
    mutable PangoContext* text = nullptr;
    mutable double textScale = 0;

    PangoContext* textContext(double scale) const {
        if (text == nullptr) text = createTextContext();
        setTextScale(text, scale, textScale);
        return text;
    }
    // Made ahead on a thread of its own when the game asks for it; null: everything is made when drawn.
    std::unique_ptr<RasterWorker> worker;
    // What the worker finished joins the cache; a key made meanwhile keeps the copy it has.
    void adoptFinished() const {
        if (!worker) return;
        for (RasterWorker::Done& d : worker->takeFinished()) {
            if (index.count(d.key) != 0) continue;
            adopt(std::move(d));
        }
    }
    // Art made on this thread goes into the cache with what was learnt making it.
    cairo_surface_t* putArt(const std::string& key, ArtRaster raster) const {
        cairo_surface_t* surface = put(key, std::move(raster.surface));
        if (raster.blank) blank[surface] = true;
        if (raster.opaque) opaque.insert(surface);
        return surface;
    }

    cairo_surface_t* adopt(RasterWorker::Done d) const {
        const bool blankArt = d.blank;
        const bool opaqueArt = d.opaque;
        const TextRaster raster{nullptr, d.pixelX, d.pixelY, d.scale, d.mask};
        const bool isText = d.text;
        const std::string key = d.key;
        cairo_surface_t* surface = put(key, std::move(d.surface));
        if (blankArt) blank[surface] = true;
        if (opaqueArt) opaque.insert(surface);
        if (isText) {
            TextRaster t = raster;
            t.surface = surface;
            textIndex[key] = t;
        }
        return surface;
    }

    // The scale each object was last drawn at. Art and text growing or shrinking in a tween (a popup
    // opening, a pulse) would otherwise be rasterised anew every frame, and text would cost the text
    // library a font lookup (and a thread) each time: while an object's scale changes, its raster is
    // made on a grid of half doublings, rounded up, and drawn scaled down the rest of the way. Once
    // the scale holds still the raster is exact again.
    struct ScaleSeen {
        double scale = 0;
        double before = 0;
        std::uint64_t frame = 0;
        // The last world frame it was drawn at a scale other than the frame before's (0: never).
        std::uint64_t moved = 0;
        // The world frame it was first drawn in.
        std::uint64_t since = 0;
    };
    mutable std::unordered_map<const Object*, ScaleSeen> lastScale;
    // Keyed by the world's frame, so that drawing one frame twice (a screenshot, a check) decides alike.
    double rasterScaleFor(const Object* o, double deviceScale, std::uint64_t worldFrame) const {
        auto [it, fresh] =
            lastScale.try_emplace(o, ScaleSeen{deviceScale, deviceScale, worldFrame, 0, worldFrame});
        ScaleSeen& seen = it->second;
        if (!fresh && seen.frame != worldFrame) {
            seen.before = seen.scale;
            seen.frame = worldFrame;
        }
        seen.scale = deviceScale;
        const bool steady = std::fabs(seen.before - deviceScale) <= 1e-6 * deviceScale;
        if (steady) return deviceScale;
        seen.moved = worldFrame;
        unsettled = true;
        return Renderer::movingRasterScale(deviceScale);
    }
    // While an object's scale moves, the next step of the grid it is heading for (0 when it holds
    // still), so that the worker can have that raster ready before the tween reaches it.
    double nextGridScale(const Object* o, double deviceScale) const {
        auto it = lastScale.find(o);
        if (it == lastScale.end() || std::fabs(it->second.before - deviceScale) <= 1e-6 * deviceScale) return 0;
        const double step = std::ceil(std::log2(deviceScale) * 2) + (deviceScale > it->second.before ? 1 : -1);
        return std::exp2(step / 2);
    }
    // Came to rest a moment ago: while the worker makes its raster at the size it settled at, the
    // one it grew or shrank with stands in, for this many frames at most.
    static constexpr std::uint64_t kSettlingFrames = 20;
    bool settling(const Object* o, std::uint64_t worldFrame) const {
        auto it = lastScale.find(o);
        return it != lastScale.end() && it->second.moved != 0 &&
               worldFrame <= it->second.moved + kSettlingFrames;
    }
    // Drawn for the first time in this world frame: whether its size moves is not known yet.
    bool firstSeen(const Object* o, std::uint64_t worldFrame) const {
        auto it = lastScale.find(o);
        return it != lastScale.end() && it->second.since == worldFrame;
    }
    // Getting smaller.
    bool shrinking(const Object* o) const {
        auto it = lastScale.find(o);
        return it != lastScale.end() && it->second.scale < it->second.before;
    }
    // An object whose scale changed in its last drawn frames: its size now is not the one it settles at.
    bool scaleMoving(const Object* o) const {
        auto it = lastScale.find(o);
        return it != lastScale.end() && std::fabs(it->second.before - it->second.scale) > 1e-6 * it->second.scale;
    }
    // Bytes of the rasters not drawn in the last few seconds, least recently drawn first.
    std::size_t staleBytes() const {
        std::size_t stale = 0;
        for (auto it = lru.rbegin(); it != lru.rend() && it->frame + kStaleFrames < frame; ++it) stale += it->bytes;
        return stale;
    }
    static constexpr std::uint32_t kStaleFrames = 180;
    // Hashes of the keys already made ahead once.
    mutable std::unordered_set<std::uint64_t> warmed;

    // Each object's last raster request and its key: formatting a key for every piece of every frame
    // cost more than finding its raster.
    template <class Request>
    struct KeyMemo {
        Request request;
        std::string key;
        std::uint32_t frame = 0;
    };
    mutable std::unordered_map<const Object*, KeyMemo<ArtRequest>> artKeys;
    mutable std::unordered_map<const Object*, KeyMemo<TextRequest>> textKeys;
    // Filled anew for each piece, keeping their strings' room.
    mutable ArtRequest artScratch;
    mutable TextRequest textScratch;
    template <class Request>
    const std::string& keyFor(std::unordered_map<const Object*, KeyMemo<Request>>& memos, const Object* o,
                              const Request& wanted) const {
        KeyMemo<Request>& memo = memos[o];
        memo.frame = frame;
        // The whole request is compared, so an object freed and another made at its address is no risk.
        if (memo.key.empty() || !(memo.request == wanted)) {
            memo.request = wanted;
            memo.key = wanted.key();
        }
        return memo.key;
    }
    // The raster each object was last drawn from, by its request: while the object grows or shrinks
    // and the worker makes the next size, that one stands in (drawn scaled) instead of this thread
    // rasterising every size the tween passes through.
    mutable std::unordered_map<const Object*, KeyMemo<ArtRequest>> artDrawn;
    mutable std::unordered_map<const Object*, KeyMemo<TextRequest>> textDrawn;
    template <class Request>
    void noteDrawn(std::unordered_map<const Object*, KeyMemo<Request>>& drawn,
                   const std::unordered_map<const Object*, KeyMemo<Request>>& keys, const Object* o) const {
        const KeyMemo<Request>& now = keys.at(o);
        KeyMemo<Request>& memo = drawn[o];
        memo.frame = frame;
        if (memo.key != now.key) {
            memo.key = now.key;
            memo.request = now.request;
        }
    }
    // What stands in for `o` while the worker makes its raster `key`: another size of its look or the
    // raster it drew last (`drawnKey`), named in `use`; asks the worker unless a larger one serves
    // while it moves. HOLD (only where `mayHold`): it waits for a size being made.
    template <class Request>
    StandIn chooseStandIn(const Object* o, const std::string& key, const Request& request, const Piece& p,
                          const std::string* drawnKey, bool mayHold, const std::string*& use, bool& useLike);
    // The last drawn raster of `o`, if it shows the same art or text at another size and is still cached.
    const KeyMemo<ArtRequest>* artStandIn(const Object* o, const ArtRequest& wanted) const {
        auto it = artDrawn.find(o);
        if (it == artDrawn.end() || index.count(it->second.key) == 0) return nullptr;
        const ArtRequest& had = it->second.request;
        const bool same = had.file == wanted.file && had.tint == wanted.tint && had.greyscale == wanted.greyscale &&
                          had.preserveAspect == wanted.preserveAspect;
        return same ? &it->second : nullptr;
    }
    const KeyMemo<TextRequest>* textStandIn(const Object* o, const TextRequest& wanted) const {
        auto it = textDrawn.find(o);
        if (it == textDrawn.end() || textIndex.count(it->second.key) == 0) return nullptr;
        // Only the scale may differ: a stand-in never shows an old text, font or colour.
        TextRequest had = it->second.request;
        had.scale = wanted.scale;
        had.phaseX = wanted.phaseX;
        had.phaseY = wanted.phaseY;
        return had == wanted ? &it->second : nullptr;
    }
    // The last drawn raster of a number counting up or down (a win's "+N", the coin counter), the
    // same in everything but its figures: it stands in for the frame or two the worker takes to lay
    // out the next value, instead of this thread laying out every value the count passes through
    // (and its last value once more as it comes to rest, upright and sharp).
    // The value shown last, or one made since for a later value, when it is the same in everything
    // but its figures (none: no stand-in); it is from then on the one the label was drawn with.
    std::optional<KeyMemo<TextRequest>> countingStandIn(const Object* o, const TextRequest& wanted) const {
        auto like = [&](const KeyMemo<TextRequest>& m) {
            if (textIndex.count(m.key) == 0 || !figuresOnly(m.request.text) || !figuresOnly(wanted.text))
                return false;
            TextRequest had = m.request;
            had.text = wanted.text;
            // Drawn scaled if need be; a sub-pixel phase off for a frame is not to be seen on a
            // number that changes.
            had.scale = wanted.scale;
            had.phaseX = wanted.phaseX;
            had.phaseY = wanted.phaseY;
            return had == wanted;
        };
        std::optional<KeyMemo<TextRequest>> found;
        if (auto c = counted.find(o); c != counted.end()) {
            for (auto m = c->second.rbegin(); m != c->second.rend() && !found; ++m)
                if (like(*m)) found = *m;
        }
        if (auto d = textDrawn.find(o); !found && d != textDrawn.end() && like(d->second)) found = d->second;
        if (found) {
            KeyMemo<TextRequest>& drawn = textDrawn[o];
            drawn = *found;
            drawn.frame = frame;
        }
        return found;
    }
    // Objects not drawn or warmed for a while (most of them gone) give their keys back.
    void forgetOldKeys() const {
        if (frame % 600 != 0) return;
        auto sweep = [this](auto& memos) {
            for (auto it = memos.begin(); it != memos.end();)
                it = it->second.frame + 600 < frame ? memos.erase(it) : std::next(it);
        };
        sweep(artKeys);
        sweep(textKeys);
        sweep(artDrawn);
        sweep(textDrawn);
    }
    // Objects not drawn for a while (most of them gone) leave the table.
    void forgetOldScales(std::uint64_t worldFrame) const {
        if (worldFrame % 600 != 0) return;
        for (auto it = lastScale.begin(); it != lastScale.end();)
            it = it->second.frame + 600 < worldFrame ? lastScale.erase(it) : std::next(it);
    }

    // Rasters the frame being prepared uses stay until it is painted, even above the bound; trim()
    // afterwards brings the cache back under it.
    cairo_surface_t* put(const std::string& key, Surface s) const {
        const std::size_t size = static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) *
                                 static_cast<std::size_t>(cairo_image_surface_get_height(s.get()));
        lru.push_front({key, std::move(s), size, frame});
        index[key] = lru.begin();
        noteAlike(key);
        bytes += size;
        while (bytes > capacity && lru.size() > 1 && lru.back().frame != frame) dropOldest();
        return lru.front().surface.get();
    }
    // The newest raster always stays, even alone above the bound: it is the one drawn last.
    // Above the resting level, rasters not drawn for a while go too (the values a count-up rolled
    // through, a screen left long ago): the bound is for a busy screen's working set, and memory
    // that sat at it all the time would only hold pictures nobody is looking at.
    // While the fade's frames are held, what was not drawn for a few seconds makes room for them at
    // once, so that a popup opening over a busy table does not add their memory on top of the cache.
    void trim() const {
        while (bytes > capacity && lru.size() > 1) dropOldest();
        const std::uint32_t idle = fade.held() ? kStaleFrames : kIdleFrames;
        while (bytes > restingBytes() && lru.size() > 1 && lru.back().frame + idle < frame) dropOldest();
    }
    // What the cache settles back to once what is on screen fits in it, and what warming fills. The
    // fade's two frames, while they are kept, take their room out of it (down to a quarter of the
    // bound: what is on screen is drawn, or looked up, every frame and never goes for it), so that
    // memory at rest stays about the same with them.
    std::size_t restingBytes() const {
        const std::size_t fadeBytes =
            fade.held() ? 2 * static_cast<std::size_t>(fadeWidth) * static_cast<std::size_t>(fadeHeight) * sizeof(std::uint32_t)
                        : 0;
        const std::size_t resting = capacity / 4 * 3;
        return std::max(capacity / 4, resting > fadeBytes ? resting - fadeBytes : 0);
    }
    // Not drawn for this long: not part of what the player is looking at now.
    static constexpr std::uint32_t kIdleFrames = 1200;
    // The values a number counting showed or asked the worker for, by label: once it shows a later
    // one they are of no more use, and a win's count-up would otherwise fill the cache with a raster
    // per value while the fade's frames are held too.
    mutable std::unordered_map<const Object*, std::vector<KeyMemo<TextRequest>>> counted;
    void forgetCounted(const Object* o, const std::string& shown) const {
        auto it = counted.find(o);
        if (it == counted.end()) return;
        std::vector<KeyMemo<TextRequest>>& keys = it->second;
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const KeyMemo<TextRequest>& m) {
                                      if (m.key == shown) return false;
                                      auto at = index.find(m.key);
                                      // Still being made: it goes once it is here.
                                      if (at == index.end()) return false;
                                      if (at->second->frame != frame) drop(at->second);
                                      return true;
                                  }),
                   keys.end());
        // Asked for and never made (the worker let it go): not looked for forever.
        if (keys.size() > 256) keys.erase(keys.begin(), keys.end() - 128);
        if (keys.empty()) counted.erase(it);
    }
    // Rasters this large are freed on the worker's thread.
    static constexpr std::size_t kDiscardedBytes = 256 << 10;
    void dropOldest() const { drop(std::prev(lru.end())); }
    void drop(std::list<Entry>::iterator e) const {
        blank.erase(e->surface.get());
        opaque.erase(e->surface.get());
        outlines.erase(e->surface.get());
        bytes -= e->bytes;
        index.erase(e->key);
        textIndex.erase(e->key);
        forgetAlike(e->key);
        if (worker && e->bytes >= kDiscardedBytes) worker->discard(std::move(e->surface));
        lru.erase(e);
    }

    // The cached rasters of each look (the same art or text at other pixel sizes), so that a piece
    // growing or shrinking into view, whose size of the moment nobody made, can be drawn scaled
    // from one that is: the rasters a popup opens with were made ahead at the size it settles at.
    mutable std::unordered_map<std::string, std::vector<std::string>> alike;
    // Where the n-th '|' of a key is (npos: it has fewer).
    static std::size_t bar(const std::string& key, std::size_t n) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n && at != std::string::npos; ++i) at = key.find('|', at + 1);
        return at;
    }
    // A raster key without its size: "svg|file|WxH|…" without WxH (its aspect is checked apart),
    // "txt|…|scale|phase|…" without scale and phase. Empty for a key of another kind.
    static std::string lookOf(const std::string& key) {
        auto field = [&key](std::size_t n) { return bar(key, n); };
        if (key.rfind("svg|", 0) == 0) {
            const std::size_t a = field(2), b = field(3);
            if (b == std::string::npos) return {};
            return key.substr(0, a) + key.substr(b);
        }
        if (key.rfind("txt|", 0) == 0) {
            const std::size_t a = field(6), b = field(8);
            if (b == std::string::npos) return {};
            return key.substr(0, a) + key.substr(b);
        }
        return {};
    }
    void noteAlike(const std::string& key) const {
        std::string look = lookOf(key);
        if (!look.empty()) alike[std::move(look)].push_back(key);
    }
    void forgetAlike(const std::string& key) const {
        auto it = alike.find(lookOf(key));
        if (it == alike.end()) return;
        std::erase(it->second, key);
        if (it->second.empty()) alike.erase(it);
    }
    // The cached raster of the same look as `key` nearest its size: the smallest at least as large
    // (drawn smaller it stays sharp), else the largest. Art of another aspect does not stand in.
    // `larger`: it is at least the size asked for.
    const std::string* alikeRaster(const std::string& key, bool& larger) const {
        auto it = alike.find(lookOf(key));
        if (it == alike.end()) return nullptr;
        const bool text = key[0] == 't';
        double wanted = 0, wantedAspect = 0;
        auto artSize = [](const cairo_surface_t* s, double& aspect) {
            auto* surface = const_cast<cairo_surface_t*>(s);
            const int h = cairo_image_surface_get_height(surface);
            aspect = h > 0 ? static_cast<double>(cairo_image_surface_get_width(surface)) / h : 0;
            return static_cast<double>(cairo_image_surface_get_width(surface));
        };
        if (text) {
            const std::size_t a = bar(key, 6);
            if (a == std::string::npos) return nullptr;
            wanted = std::strtod(key.c_str() + a + 1, nullptr);
            if (!(wanted > 0)) return nullptr;
        } else {
            int w = 0, h = 0;
            const std::size_t a = bar(key, 2);
            if (a == std::string::npos || std::sscanf(key.c_str() + a + 1, "%dx%d", &w, &h) != 2 || w < 1 ||
                h < 1)
                return nullptr;
            wanted = w;
            wantedAspect = static_cast<double>(w) / h;
        }
        const std::string* best = nullptr;
        double bestSize = 0;
        for (const std::string& k : it->second) {
            double size = 0;
            if (text) {
                auto t = textIndex.find(k);
                if (t == textIndex.end()) continue;
                size = t->second.scale;
            } else {
                double aspect = 0;
                size = artSize(index.at(k)->surface.get(), aspect);
                if (std::fabs(aspect - wantedAspect) > 0.03 * wantedAspect) continue;
            }
            const bool better = best == nullptr || (size >= wanted ? bestSize < wanted || size < bestSize
                                                                   : bestSize < wanted && size > bestSize);
            if (better) {
                best = &k;
                bestSize = size;
            }
        }
        larger = best != nullptr && bestSize >= wanted * 0.999;
        return best;
    }

    // The parsed file, to rasterise it on this thread now; null when it cannot be read.
    RsvgHandle* svg(const std::string& file) const {
        if (auto known = readable.find(file); known != readable.end() && !known->second) return nullptr;
        auto [it, fresh] = svgs.try_emplace(file);
        it->second.frame = frame;
        if (!fresh) return it->second.handle;
        GError* error = nullptr;
        RsvgHandle* h = rsvg_handle_new_from_file(file.c_str(), &error);
        if (h == nullptr) {
            Log::warn("art '{}' cannot be read: {}", file, error != nullptr ? error->message : "unknown error");
            if (error != nullptr) g_error_free(error);
            svgs.erase(it);
        } else {
            it->second.handle = h;
        }
        readable[file] = h != nullptr;
        return h;
    }
    // Whether the file is art that can be drawn, without keeping it parsed.
    bool isReadable(const std::string& file) const {
        if (auto known = readable.find(file); known != readable.end()) return known->second;
        return svg(file) != nullptr;
    }
    static constexpr std::uint32_t kParsedFrames = 120;
    // Letting go of a parse costs a few hundredths of a millisecond, and the first sweep after the
    // loading screen finds a couple of hundred of them: a frame lets go of them for this long at
    // most, and the next frames go on until the sweep is through.
    static constexpr double kParseSweepMs = 0.4;
    mutable bool sweepingParses = false;
    void forgetOldParses() const {
        if (frame % 60 == 0) sweepingParses = true;
        if (!sweepingParses) return;
        const auto start = std::chrono::steady_clock::now();
        for (auto it = svgs.begin(); it != svgs.end();) {
            if (it->second.frame + kParsedFrames < frame) {
                g_object_unref(it->second.handle);
                it = svgs.erase(it);
                if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count() > kParseSweepMs)
                    return;
            } else {
                ++it;
            }
        }
        sweepingParses = false;
    }
};

Renderer::Renderer(Options options)
    : _impl(std::make_unique<Impl>(options.rasterCacheBytes)), _options(std::move(options)) {
    if (_options.rasterWorker) _impl->worker = std::make_unique<RasterWorker>(_options.fontFamily);
}
Renderer::~Renderer() = default;

std::size_t Renderer::cachedRasters() const { return _impl->lru.size(); }
std::size_t Renderer::cachedRasterBytes() const { return _impl->bytes; }
std::size_t Renderer::layerRedraws() const { return _impl->layerRedraws; }
std::size_t Renderer::groupRedraws() const { return _impl->groupRedraws; }
std::size_t Renderer::framesKeptBeneath() const { return _impl->keptBeneath; }

bool Renderer::holdsFadeFrames() const { return _impl->fade.any(); }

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

struct DrawContext {
    Renderer::Fit fit;
    float referenceHeight;
    // When set, objects are placed inside this cached layer's own picture: by their transforms
    // relative to it (which stay exactly the same while only the layer moves), then `layerToPicture`.
    const Object* within = nullptr;
    cairo_matrix_t layerToPicture{};
};

namespace {


// The object's own frame as a matrix from its rect (top-left corner at (0, 0), y down, as Cairo, Pango
// and SVG expect) to target pixels. False for an empty rect or a frame squashed flat, which draws
// nothing (and would leave a Cairo context in an error state for the rest of the frame).
bool rectMatrix(const DrawContext& dc, const Object& o, double& w, double& h, double& deviceScale, cairo_matrix_t& full) {
    const Vec2 size = o.rectSize();
    w = size.x;
    h = size.y;
    if (!(w > 0.5 && h > 0.5)) return false;
    Affine m;
    cairo_matrix_t canvas;
    if (dc.within != nullptr) {
        m = o.localMatrix();
        for (const Object* p = o.parent(); p != nullptr && p != dc.within; p = p->parent()) m = p->localMatrix() * m;
        canvas = dc.layerToPicture;
    } else {
        m = o.localToWorld();
        cairo_matrix_init(&canvas, dc.fit.scale, 0, 0, -dc.fit.scale, dc.fit.offsetX,
                          dc.fit.offsetY + dc.fit.scale * dc.referenceHeight);
    }
    const Vec2 mn = o.rectMin();
    cairo_matrix_t object;
    cairo_matrix_init(&object, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_t local;
    cairo_matrix_init(&local, 1, 0, 0, -1, mn.x, mn.y + size.y);
    cairo_matrix_t tmp;
    cairo_matrix_multiply(&tmp, &local, &object);
    cairo_matrix_multiply(&full, &tmp, &canvas);
    deviceScale = std::sqrt(std::fabs(full.xx * full.yy - full.xy * full.yx));
    return deviceScale > 1e-6 && std::isfinite(deviceScale) && std::isfinite(full.x0) && std::isfinite(full.y0);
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

ArtRequest Renderer::artRequest(const Image& img, const std::string& file, double w, double h, double deviceScale) {
    ArtRequest r;
    fillArtRequest(r, img, file, w, h, deviceScale);
    return r;
}

// Fills every field, so that one request can be filled again frame after frame without allocating.
void Renderer::fillArtRequest(ArtRequest& r, const Image& img, const std::string& file, double w, double h,
                              double deviceScale) {
    r.file = file;
    r.greyscale = img.material() == "Greyscale";
    // The colour's opacity is applied when the raster is painted, so a fade reuses one raster.
    r.tint = Color{img.color().r, img.color().g, img.color().b, 1};
    r.width = std::max(1, static_cast<int>(std::lround(w * deviceScale)));
    r.height = std::max(1, static_cast<int>(std::lround(h * deviceScale)));
    r.preserveAspect = img.preserveAspect();
}

const std::string& Renderer::artKey(const Object& o, const ArtRequest& request) const {
    return _impl->keyFor(_impl->artKeys, &o, request);
}

const std::string& Renderer::textKey(const Object& o, const TextRequest& request) const {
    return _impl->keyFor(_impl->textKeys, &o, request);
}

cairo_surface_t* Renderer::imageRaster(const Image& img, const std::string& file, double w, double h,
                                       double deviceScale, bool mayDefer) const {
    ArtRequest& request = _impl->artScratch;
    fillArtRequest(request, img, file, w, h, deviceScale);
    const std::string& key = artKey(img, request);
    if (cairo_surface_t* raster = _impl->find(key)) return raster;
    if (_impl->worker) {
        if (mayDefer) {
            _impl->worker->request(key, request, true);
            return nullptr;
        }
        if (std::optional<RasterWorker::Done> done = _impl->worker->claim(key)) return _impl->adopt(std::move(*done));
    }
    RsvgHandle* svg = _impl->svg(file);
    if (svg == nullptr) return nullptr;
    return _impl->putArt(key, rasterizeArt(svg, request));
}

TextRequest Renderer::textRequest(const Label& label, double w, double h, double deviceScale, double phaseX,
                                  double phaseY) {
    TextRequest r;
    fillTextRequest(r, label, w, h, deviceScale, phaseX, phaseY);
    return r;
}

void Renderer::fillTextRequest(TextRequest& r, const Label& label, double w, double h, double deviceScale,
                               double phaseX, double phaseY) {
    r.text = label.text();
    r.font = label.font();
    r.fontSize = label.fontSize();
    r.bold = label.bold();
    r.wrap = label.wrap();
    r.richText = label.richText();
    r.alignment = label.alignment();
    r.width = w;
    r.height = h;
    // Text is laid out in canvas units under a pure scale, so every label at one window size shares
    // the font set the text library looked up once; the object's own rotation and position are
    // applied when the raster is painted.
    r.scale = std::max(1.0 / 64, std::round(deviceScale * 256) / 256);
    r.phaseX = phaseX;
    r.phaseY = phaseY;
    // Gradient text keeps its colours in the raster; plain text keeps only coverage and takes the
    // label's colour when painted.
    r.mask = !label.hasVerticalGradient() && (!label.richText() || label.text().find("<color") == std::string::npos);
    r.color = r.mask ? Color{1, 1, 1, 1} : label.color();
    r.gradient = label.hasVerticalGradient();
    r.gradientTop = r.gradient ? label.gradientTop() : Color{1, 1, 1, 1};
    r.gradientBottom = r.gradient ? label.gradientBottom() : Color{1, 1, 1, 1};
}

Renderer::TextRaster Renderer::textRaster(const Label& label, double w, double h, double deviceScale, double phaseX,
                                          double phaseY, bool mayDefer) const {
    TextRequest& request = _impl->textScratch;
    fillTextRequest(request, label, w, h, deviceScale, phaseX, phaseY);
    const std::string& key = textKey(label, request);
    if (auto it = _impl->textIndex.find(key); it != _impl->textIndex.end()) {
        auto entry = _impl->index.at(key);
        _impl->lru.splice(_impl->lru.begin(), _impl->lru, entry);
        entry->frame = _impl->frame;
        return it->second;
    }
    if (_impl->worker) {
        if (mayDefer) {
            _impl->worker->request(key, request, true);
            return {};
        }
        if (std::optional<RasterWorker::Done> done = _impl->worker->claim(key)) {
            _impl->adopt(std::move(*done));
            return _impl->textIndex.at(key);
        }
    }
    PangoContext* context = _impl->textContext(request.scale);
    TextPixels pixels = rasterizeText(context, request, _options.fontFamily);
    TextRaster raster{_impl->put(key, std::move(pixels.surface)), pixels.pixelX, pixels.pixelY, request.scale,
                      request.mask};
    _impl->textIndex[key] = raster;
    return raster;
}

namespace {

// The last number in a text ("+1,250", "YOU WON\n60"): where it stands, its value and whether its
// thousands are grouped with commas.
struct NumberInText {
    std::size_t from = 0;
    std::size_t to = 0;
    long long value = 0;
    bool grouped = false;
};

std::optional<NumberInText> lastNumber(const std::string& text) {
    const std::size_t last = text.find_last_of("0123456789");
    if (last == std::string::npos) return std::nullopt;
    NumberInText n;
    n.to = last + 1;
    n.from = last;
    while (n.from > 0 &&
           (std::isdigit(static_cast<unsigned char>(text[n.from - 1])) || text[n.from - 1] == ','))
        --n.from;
    while (text[n.from] == ',') ++n.from;
    if (n.to - n.from > 18) return std::nullopt;
    for (std::size_t i = n.from; i < n.to; ++i) {
        if (text[i] == ',')
            n.grouped = true;
        else
            n.value = n.value * 10 + (text[i] - '0');
    }
    return n;
}

std::string groupedNumber(long long value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

}  // namespace

void Renderer::predictRollingText(const std::string& before, const TextRequest& now) const {
    const std::optional<NumberInText> was = lastNumber(before);
    const std::optional<NumberInText> is = lastNumber(now.text);
    if (!was || !is || was->from != is->from || before.compare(0, was->from, now.text, 0, is->from) != 0 ||
        before.compare(was->to, std::string::npos, now.text, is->to, std::string::npos) != 0)
        return;
    const long long next = is->value + (is->value - was->value);
    if (next == is->value || next < 0) return;
    TextRequest ahead = now;
    ahead.text = now.text.substr(0, is->from) + (is->grouped ? groupedNumber(next) : std::to_string(next)) +
                 now.text.substr(is->to);
    const std::string key = ahead.key();
    if (_impl->index.count(key) == 0) _impl->worker->request(key, std::move(ahead), true);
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
    void add(const cairo_matrix_t& m) { add(std::array<double, 6>{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}); }
    void frame(const Object& o) {
        const Affine m = o.localToWorld();
        add(std::array<float, 6>{m.a, m.b, m.c, m.d, m.tx, m.ty});
        add(o.rectMin());
        add(o.rectSize());
    }
    void image(const Image& img) {
        add(img.texture().get());
        add(img.color());
        add(img.sprite());
        add(img.material());
        add(img.preserveAspect());
        add(img.fillMethod());
        add(img.fillOrigin());
        add(img.fillAmount());
        for (const auto& [name, value] : img.materialFloats()) {
            add(name);
            add(value);
        }
    }
    // What decides a drawable object's own pixels, whatever its place; false for anything the
    // renderer does not draw.
    bool drawable(const Object& o) {
        if (auto* img = asImage(&o)) {
            add('i');
            image(*img);
        } else if (auto* text = asLabel(&o)) {
            add('l');
            label(*text);
        } else if (auto* emitter = asEmitter(&o)) {
            add('p');
            for (const auto& q : emitter->particles()) {
                add(q.position);
                add(q.color);
                add(q.size);
            }
        } else {
            return false;
        }
        return true;
    }
    void label(const Label& label) {
        add(label.text());
        add(label.color());
        add(label.font());
        add(label.fontSize());
        add(label.bold());
        add(label.wrap());
        add(label.richText());
        add(label.alignment());
        if (label.hasVerticalGradient()) {
            add(label.gradientTop());
            add(label.gradientBottom());
        }
    }
};

// The device pixels that painting a local rectangle through m can touch, with a pixel to spare for
// anti-aliasing and filtering, clipped to the target.
Renderer::Box deviceBox(const cairo_matrix_t& m, double x0, double y0, double x1, double y1, int width, int height) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto& [lx, ly] : std::array<std::pair<double, double>, 4>{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}}) {
        double x = lx, y = ly;
        cairo_matrix_transform_point(&m, &x, &y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    auto clampTo = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
    Renderer::Box b{clampTo(std::floor(minX) - 2, width), clampTo(std::floor(minY) - 2, height),
                    clampTo(std::ceil(maxX) + 2, width), clampTo(std::ceil(maxY) + 2, height)};
    if (b.x1 <= b.x0 || b.y1 <= b.y0) b = {};
    return b;
}

bool emptyBox(const Renderer::Box& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }

// The radii around a picture's centre inside which every pixel is opaque, and outside which none
// shows (in its pixels), and its outline.
void measureDisc(cairo_surface_t* picture, double& opaque, double& visible, AffineOutline& outline) {
    const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const double cx = w / 2.0, cy = h / 2.0;
    double nearestSeeThrough = 1e300, farthestShown = 0;
    std::vector<int> firsts(static_cast<std::size_t>(h)), lasts(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = row[x] >> 24;
            if (a == 255) continue;
            const double dx = x + 0.5 - cx, d = dx * dx + dy * dy;
            nearestSeeThrough = std::min(nearestSeeThrough, d);
        }
        // Pixels that show, from either end of the row.
        int first = 0, last = w - 1;
        while (first < w && (row[first] >> 24) == 0) ++first;
        while (last > first && (row[last] >> 24) == 0) --last;
        firsts[static_cast<std::size_t>(y)] = first;
        lasts[static_cast<std::size_t>(y)] = first < w ? last : -1;
        if (first >= w) continue;
        for (const int x : {first, last}) {
            const double dx = std::max(std::fabs(x - cx), std::fabs(x + 1 - cx));
            const double ddy = std::max(std::fabs(y - cy), std::fabs(y + 1 - cy));
            farthestShown = std::max(farthestShown, dx * dx + ddy * ddy);
        }
    }
    opaque =
        nearestSeeThrough >= 1e300 ? std::hypot(cx, cy) : std::max(0.0, std::sqrt(nearestSeeThrough) - 0.71);
    visible = std::sqrt(farthestShown);
    outline = outlineOfRows(firsts.data(), lasts.data(), w, h);
}

// The inside of a disc as whole-pixel strips of rows, added to `region`.
void addDiscInside(cairo_region_t* region, double cx, double cy, double radius) {
    constexpr int kStrips = 24;
    const double h = 2 * radius / kStrips;
    for (int k = 0; k < kStrips; ++k) {
        const double top = cy - radius + k * h, bottom = top + h;
        const double far = std::max(std::fabs(top - cy), std::fabs(bottom - cy));
        if (far >= radius) continue;
        const double half = std::sqrt(radius * radius - far * far);
        const int x0 = static_cast<int>(std::ceil(cx - half)), x1 = static_cast<int>(std::floor(cx + half));
        const int y0 = static_cast<int>(std::ceil(top)), y1 = static_cast<int>(std::floor(bottom));
        if (x1 <= x0 || y1 <= y0) continue;
        const cairo_rectangle_int_t strip{x0, y0, x1 - x0, y1 - y0};
        cairo_region_union_rectangle(region, &strip);
    }
}

bool isInside(const Object& o, const Object& ancestor) {
    for (const Object* p = o.parent(); p != nullptr; p = p->parent()) {
        if (p == &ancestor) return true;
    }
    return false;
}

}  // namespace

std::size_t Renderer::firstUncovered(const std::vector<Object*>& objects, int width, int height) const {
    if (_impl->opaque.empty()) return 0;
    const DrawContext dc{fit(width, height), _options.referenceSize.y};
    // Only a picture at least the canvas's size can hide the whole target; most objects fail that
    // before anything costly is worked out.
    const Vec2 canvas = _options.referenceSize * 0.999f;
    for (std::size_t i = objects.size(); i-- > 0;) {
        const auto* img = asImage(objects[i]);
        if (img == nullptr) continue;
        const Vec2 size = img->rectSize();
        if (size.x < canvas.x || size.y < canvas.y || img->color().a < 0.999f || img->texture() ||
            img->fillMethod() != Image::FillMethod::NONE || img->hasMaterialFloat("_Amount") ||
            effectiveAlpha(img) < 0.999f)
            continue;
        double w = 0, h = 0, deviceScale = 1;
        cairo_matrix_t m;
        if (!rectMatrix(dc, *img, w, h, deviceScale, m) || std::fabs(m.xy) > 1e-9 || std::fabs(m.yx) > 1e-9) continue;
        const double x0 = std::min(m.x0, m.x0 + m.xx * w), x1 = std::max(m.x0, m.x0 + m.xx * w);
        const double y0 = std::min(m.y0, m.y0 + m.yy * h), y1 = std::max(m.y0, m.y0 + m.yy * h);
        if (x0 > 1e-3 || y0 > 1e-3 || x1 < width - 1e-3 || y1 < height - 1e-3) continue;
        if (RectMask::liveCount() > 0 && RectMask::enclosing(*img) != nullptr) continue;
        const std::string& file = artFile(img->sprite());
        if (file.empty()) continue;
        // Only the exact raster it would be painted from says whether it is opaque.
        fillArtRequest(_impl->artScratch, *img, file, w, h, deviceScale);
        auto it = _impl->index.find(artKey(*img, _impl->artScratch));
        if (it != _impl->index.end() && _impl->opaque.count(it->second->surface.get()) != 0 &&
            !_impl->scaleMoving(img))
            return i;
    }
    return 0;
}

namespace {

// A piece covering at most this many target pixels is cheap to draw from a smaller raster, scaled up.
constexpr double kSmallPiecePixels = 64 * 1024;

bool smallPiece(const cairo_matrix_t& m, double w, double h) {
    return std::fabs(m.xx * m.yy - m.xy * m.yx) * w * h <= kSmallPiecePixels;
}

}  // namespace

template <class Request>
Renderer::StandIn Renderer::Impl::chooseStandIn(const Object* o, const std::string& key, const Request& request,
                                                const Piece& p, const std::string* drawnKey, bool mayHold,
                                                const std::string*& use, bool& useLike) {
    bool larger = false;
    const std::string* like = alikeRaster(key, larger);
    const bool moving = scaleMoving(o);
    // While it moves, a smaller one only for a small piece, or one already on screen: drawn larger,
    // a large piece costs more than waiting a frame or two for its own, but less than making it here.
    if (moving && !larger && !smallPiece(p.matrix, p.w, p.h) && deferFading) like = nullptr;
    // Not on screen yet (its popup waits for its art) and shrinking towards a size that is made:
    // it waits for that instead of the worker making every larger size it passes through.
    if (mayHold && like == nullptr && drawnKey == nullptr && deferFading && moving && shrinking(o)) {
        bool any = false;
        if (alikeRaster(key, any) != nullptr) return StandIn::HOLD;
    }
    if (like == nullptr && drawnKey == nullptr) return StandIn::NONE;
    // A larger raster of its look serves until it holds still.
    const bool enough = like != nullptr && larger && moving;
    if (!enough) {
        worker->request(key, request, true);
        awaiting = true;
    }
    unsettled = true;
    useLike = like != nullptr && (larger || drawnKey == nullptr);
    use = useLike ? like : drawnKey;
    return enough ? StandIn::ENOUGH : StandIn::WAITING;
}

Renderer::StandIn Renderer::standInArt(const Image& img, const std::string& key, const ArtRequest& request,
                                       Piece& p) const {
    const auto* drawn = _impl->artStandIn(&img, request);
    const std::string* use = nullptr;
    bool useLike = false;
    const StandIn standIn =
        _impl->chooseStandIn(&img, key, request, p, drawn != nullptr ? &drawn->key : nullptr, true, use, useLike);
    if (standIn == StandIn::NONE || standIn == StandIn::HOLD) return standIn;
    const std::string chosen = *use;
    p.standIn = true;
    p.raster = _impl->find(chosen);
    p.rasterScale = cairo_image_surface_get_width(p.raster) / p.w;
    if (useLike) {
        // Drawn from it, it is what stands in next, should the piece outgrow it.
        auto& memo = _impl->artDrawn[&img];
        memo.request = request;
        memo.request.width = cairo_image_surface_get_width(p.raster);
        memo.request.height = cairo_image_surface_get_height(p.raster);
        memo.key = chosen;
        memo.frame = _impl->frame;
    }
    return standIn;
}

Renderer::StandIn Renderer::standInText(const Label& label, const std::string& key,
                                        const TextRequest& request, Piece& p) const {
    const auto* drawn = _impl->textStandIn(&label, request);
    const std::string* use = nullptr;
    bool useLike = false;
    const StandIn standIn = _impl->chooseStandIn(&label, key, request, p, drawn != nullptr ? &drawn->key : nullptr,
                                                 false, use, useLike);
    if (standIn == StandIn::NONE) return standIn;
    const std::string chosen = *use;
    p.standIn = true;
    p.text = _impl->textIndex.at(chosen);
    _impl->find(chosen);
    if (useLike) {
        auto& memo = _impl->textDrawn[&label];
        memo.request = request;
        memo.request.scale = p.text.scale;
        memo.key = chosen;
        memo.frame = _impl->frame;
    }
    return standIn;
}

bool Renderer::preparePiece(const DrawContext& dc, Object* o, float alpha, int width, int height,
                            std::uint64_t worldFrame, bool mayDefer, Piece& p) const {
    p = Piece{};
    p.object = o;
    p.alpha = alpha;
    double deviceScale = 1;
    StandIn standIn = StandIn::NONE;
    Hasher hash;
    if (auto* img = asImage(o)) {
        if (!(img->color().a > 0.001f && rectMatrix(dc, *o, p.w, p.h, deviceScale, p.matrix))) return false;
        const std::string& file = artFile(img->sprite());
        hash.image(*img);
        if (const auto& texture = img->texture(); texture && texture->width() > 0) {
            p.kind = Piece::Kind::TEXTURE;
            hash.add(texture.get());
        } else if (file.empty() || !_impl->isReadable(file)) {
            p.kind = Piece::Kind::FLAT;
        } else {
            p.kind = Piece::Kind::ART;
            p.rasterScale = dc.within != nullptr ? deviceScale : _impl->rasterScaleFor(o, deviceScale, worldFrame);
            const bool faint = mayDefer && (_impl->holdFrames > 0 || _impl->deferFading ||
                                            alpha * img->color().a <= kDeferAlpha ||
                                            std::max(p.w, p.h) * p.rasterScale < kDeferArtPixels);
            if (mayDefer && _impl->worker && p.rasterScale != deviceScale) {
                // Growing or shrinking: while the worker makes this size, the last one drawn stands in.
                ArtRequest& request = _impl->artScratch;
                fillArtRequest(request, *img, file, p.w, p.h, p.rasterScale);
                const std::string& key = artKey(*img, request);
                if (_impl->index.count(key) == 0) standIn = standInArt(*img, key, request, p);
                if (standIn == StandIn::HOLD) {
                    _impl->unsettled = true;
                    _impl->awaiting = true;
                    return false;
                }
            }
            if (p.raster == nullptr && faint && _impl->deferFading && _impl->worker &&
                _impl->firstSeen(o, worldFrame) && !smallPiece(p.matrix, p.w, p.h)) {
                // A large piece of a popup waiting for its art, first seen at a size not made while
                // another of its look is: a frame tells whether it is on its way to that one (a popup
                // that shrinks into place) before the worker is asked for this size.
                ArtRequest& request = _impl->artScratch;
                fillArtRequest(request, *img, file, p.w, p.h, p.rasterScale);
                bool larger = false;
                if (_impl->index.count(artKey(*img, request)) == 0 &&
                    _impl->alikeRaster(artKey(*img, request), larger) != nullptr) {
                    _impl->unsettled = true;
                    _impl->awaiting = true;
                    return false;
                }
            }
            if (p.raster == nullptr && mayDefer && _impl->worker && !faint &&
                _impl->settling(o, worldFrame)) {
                ArtRequest& request = _impl->artScratch;
                fillArtRequest(request, *img, file, p.w, p.h, p.rasterScale);
                const std::string& key = artKey(*img, request);
                if (_impl->index.count(key) == 0) standIn = standInArt(*img, key, request, p);
            }
            if (p.raster == nullptr) {
                p.raster = imageRaster(*img, file, p.w, p.h, p.rasterScale, faint);
                if (p.raster != nullptr) _impl->noteDrawn(_impl->artDrawn, _impl->artKeys, o);
            }
            if (p.raster == nullptr) {
                // Comes in a frame or two, as soon as the worker has it.
                _impl->unsettled = true;
                _impl->awaiting = true;
                return false;
            }
            // Standing in with a larger raster of its look, it needs nothing made ahead.
            if (_impl->worker && p.rasterScale != deviceScale && standIn != StandIn::ENOUGH) {
                if (const double next = _impl->nextGridScale(o, deviceScale); next > 0) {
                    const ArtRequest ahead = artRequest(*img, file, p.w, p.h, next);
                    const std::string key = ahead.key();
                    if (_impl->index.count(key) == 0) _impl->worker->request(key, ahead, true);
                }
            }
            if (_impl->blank.count(p.raster) != 0 || deviceScale < p.rasterScale * kSmallestShrink) return false;
            hash.add(p.raster);
            hash.add(p.rasterScale);
            if (dc.within == nullptr && (std::fabs(p.matrix.xy) > 1e-9 || std::fabs(p.matrix.yx) > 1e-9)) {
                _impl->noteMotion(p, o, worldFrame);
                hash.add(p.fast);
            }
        }
        p.box = deviceBox(p.matrix, 0, 0, p.w, p.h, width, height);
    } else if (auto* label = asLabel(o)) {
        if (!(!label->text().empty() && label->color().a > 0.001f &&
              rectMatrix(dc, *o, p.w, p.h, deviceScale, p.matrix)))
            return false;
        p.kind = Piece::Kind::TEXT;
        // What it showed the frame before, when that was other text: a number rolling through values.
        std::string rolledFrom;
        if (mayDefer && _impl->worker) {
            if (auto memo = _impl->textKeys.find(o);
                memo != _impl->textKeys.end() && memo->second.request.text != label->text())
                rolledFrom = memo->second.request.text;
        }
        const cairo_matrix_t& m = p.matrix;
        // Upright text lands on whole device pixels with its sub-pixel phase baked into the
        // raster, so it is as sharp as text drawn straight onto the frame.
        // Inside a layer's picture (drawn only once what is inside holds still) at the exact scale;
        // asking the table of scales there would mix up its two kinds of pixels.
        double layoutScale = dc.within != nullptr ? deviceScale : _impl->rasterScaleFor(o, deviceScale, worldFrame);
        if (layoutScale != deviceScale) {
            // A number counting up while it grows from nothing (a win's "+N") would be laid out for
            // every value at every step of the grid, each step a font size of its own to look up:
            // it is laid out once per value at the size it grows to, and drawn smaller.
            const Vec3 own = o->localScale();
            const double ownScale = std::sqrt(std::fabs(own.x * own.y));
            if (ownScale > 1e-3 && ownScale < 0.999) {
                layoutScale = std::round(deviceScale / ownScale * 256) / 256;
                p.restSized = true;
            }
        }
        p.upright = std::fabs(m.xy) < 1e-6 && std::fabs(m.yx) < 1e-6 && m.xx > 0 && m.yy > 0 &&
                    layoutScale == deviceScale;
        if (p.upright) {
            p.phaseX = std::round((m.x0 - std::floor(m.x0)) * 8) / 8;
            p.phaseY = std::round((m.y0 - std::floor(m.y0)) * 8) / 8;
        }
        // Text growing from nothing is a speck in its first frames (a count-up's first value would be
        // laid out, at the size it grows to, for them alone): it waits like a faint piece, and later
        // values stand in for each other.
        const Vec3 own = o->localScale();
        const bool speck = std::sqrt(std::fabs(own.x * own.y)) < kDeferScale;
        const bool faint = mayDefer && (_impl->holdFrames > 0 || _impl->deferFading ||
                                        alpha * label->color().a <= kDeferAlpha ||
                                        label->fontSize() * layoutScale < kDeferTextPixels || speck);
        if (mayDefer && _impl->worker && layoutScale != deviceScale) {
            TextRequest& request = _impl->textScratch;
            fillTextRequest(request, *label, p.w, p.h, layoutScale, p.phaseX, p.phaseY);
            const std::string& key = textKey(*label, request);
            if (_impl->textIndex.count(key) == 0) standIn = standInText(*label, key, request, p);
        }
        if (p.text.surface == nullptr && faint && _impl->deferFading && _impl->worker &&
            _impl->firstSeen(o, worldFrame) && !smallPiece(p.matrix, p.w, p.h)) {
            // As art: first seen at a size not made while another of its look is, it waits a frame.
            TextRequest& request = _impl->textScratch;
            fillTextRequest(request, *label, p.w, p.h, layoutScale, p.phaseX, p.phaseY);
            bool larger = false;
            if (_impl->textIndex.count(textKey(*label, request)) == 0 &&
                _impl->alikeRaster(textKey(*label, request), larger) != nullptr) {
                _impl->unsettled = true;
                _impl->awaiting = true;
                return false;
            }
        }
        if (p.text.surface == nullptr && mayDefer && _impl->worker && !faint &&
            _impl->settling(o, worldFrame)) {
            TextRequest& request = _impl->textScratch;
            fillTextRequest(request, *label, p.w, p.h, layoutScale, p.phaseX, p.phaseY);
            const std::string& key = textKey(*label, request);
            if (_impl->textIndex.count(key) == 0 &&
                (standIn = standInText(*label, key, request, p)) != StandIn::NONE) {
                // Drawn scaled from another raster, it is not on whole pixels.
                p.upright = false;
                p.phaseX = p.phaseY = 0;
            }
        }
        if (mayDefer && _impl->worker && p.text.surface == nullptr) {
            TextRequest& request = _impl->textScratch;
            fillTextRequest(request, *label, p.w, p.h, layoutScale, p.phaseX, p.phaseY);
            const std::string& key = textKey(*label, request);
            if (_impl->textIndex.count(key) == 0) {
                if (const auto standIn = _impl->countingStandIn(o, request)) {
                    std::vector<Impl::KeyMemo<TextRequest>>& counted = _impl->counted[o];
                    if (counted.empty() || counted.back().key != key) {
                        _impl->worker->request(key, request, true);
                        counted.push_back({request, key, _impl->frame});
                    }
                    _impl->forgetCounted(o, standIn->key);
                    p.text = _impl->textIndex.at(standIn->key);
                    p.standIn = true;
                    _impl->find(standIn->key);
                    if (p.text.scale != layoutScale) {
                        p.upright = false;
                        p.phaseX = standIn->request.phaseX;
                        p.phaseY = standIn->request.phaseY;
                    }
                    // Not awaited (a popup fading in does not wait for it): drawn again once it is made.
                    _impl->unsettled = true;
                }
            }
        }
        if (!rolledFrom.empty()) predictRollingText(rolledFrom, _impl->textKeys.at(o).request);
        if (p.text.surface == nullptr) {
            p.text = textRaster(*label, p.w, p.h, layoutScale, p.phaseX, p.phaseY, faint);
            if (p.text.surface != nullptr) {
                _impl->noteDrawn(_impl->textDrawn, _impl->textKeys, o);
                _impl->forgetCounted(o, _impl->textDrawn[o].key);
            }
        }
        if (p.text.surface == nullptr) {
            // What it asked for stands in for the next value once it is made.
            if (speck && _impl->worker) _impl->noteDrawn(_impl->textDrawn, _impl->textKeys, o);
            _impl->unsettled = true;
            _impl->awaiting = true;
            return false;
        }
        if (_impl->worker && layoutScale != deviceScale && !p.restSized && standIn != StandIn::ENOUGH) {
            if (const double next = _impl->nextGridScale(o, deviceScale); next > 0) {
                const TextRequest ahead = textRequest(*label, p.w, p.h, next, 0, 0);
                const std::string key = ahead.key();
                if (_impl->index.count(key) == 0) _impl->worker->request(key, ahead, true);
            }
        }
        // A stand-in far larger than the text has shrunk to (a line shrinking to nothing while the
        // worker makes its size) would be painted through a map pixman cannot filter, which leaves the
        // target in an error state for good, every later frame blank: at that size it shows nothing.
        if (deviceScale < p.text.scale * kSmallestShrink) return false;
        const int pw = cairo_image_surface_get_width(p.text.surface), ph = cairo_image_surface_get_height(p.text.surface);
        if (p.upright) {
            const double x = std::floor(m.x0) + p.text.pixelX, y = std::floor(m.y0) + p.text.pixelY;
            cairo_matrix_t at;
            cairo_matrix_init_translate(&at, x, y);
            p.box = deviceBox(at, 0, 0, pw, ph, width, height);
        } else {
            const double s = p.text.scale;
            p.box = deviceBox(m, (p.text.pixelX - p.phaseX) / s, (p.text.pixelY - p.phaseY) / s,
                              (p.text.pixelX - p.phaseX + pw) / s, (p.text.pixelY - p.phaseY + ph) / s, width,
                              height);
        }
        hash.label(*label);
        hash.add(p.text.surface);
        hash.add(p.text.pixelX);
        hash.add(p.text.pixelY);
        hash.add(p.upright);
        hash.add(p.restSized);
        hash.add(p.standIn);
    } else if (auto* emitter = asEmitter(o)) {
        if (!rectMatrix(dc, *o, p.w, p.h, deviceScale, p.matrix)) return false;
        p.kind = Piece::Kind::PARTICLES;
        if (emitter->particles().empty()) return false;
        const Vec2 mn = o->rectMin();
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& q : emitter->particles()) {
            const double px = q.position.x - mn.x, py = (mn.y + p.h) - q.position.y;
            const double r = std::max(0.5f, q.size / 2);
            x0 = std::min(x0, px - r);
            x1 = std::max(x1, px + r);
            y0 = std::min(y0, py - r);
            y1 = std::max(y1, py + r);
            hash.add(q.position);
            hash.add(q.color);
            hash.add(q.size);
        }
        p.box = deviceBox(p.matrix, x0, y0, x1, y1, width, height);
    } else {
        return false;
    }
    if (!clipToMask(dc, *o, width, height, p)) return false;
    if (emptyBox(p.box)) return false;
    hash.add(p.hash);
    hash.add(static_cast<int>(p.kind));
    hash.add(p.matrix);
    hash.add(p.alpha);
    p.hash = hash.h;
    return true;
}

bool Renderer::clipToMask(const DrawContext& dc, const Object& o, int width, int height, Piece& p) const {
    if (RectMask::liveCount() <= 0) return true;
    const RectMask* mask = RectMask::enclosing(o);
    if (mask == nullptr) return true;
    // A mask around a whole cached layer clips its picture on the target instead.
    if (dc.within != nullptr && !isInside(*mask, *dc.within)) return true;
    double ms = 1;
    if (!rectMatrix(dc, *mask, p.clipW, p.clipH, ms, p.clipMatrix)) return false;
    p.clipped = true;
    const Box m = deviceBox(p.clipMatrix, 0, 0, p.clipW, p.clipH, width, height);
    p.box = Box{std::max(p.box.x0, m.x0), std::max(p.box.y0, m.y0), std::min(p.box.x1, m.x1), std::min(p.box.y1, m.y1)};
    Hasher hash;
    hash.add(p.clipMatrix);
    hash.add(p.clipW);
    hash.add(p.clipH);
    p.hash = hash.h;
    return true;
}

bool Renderer::prepareLayer(const DrawContext& dc, const CachedLayer& layer, const std::vector<Object*>& order,
                            std::size_t from, std::size_t to, float alpha, int width, int height,
                            std::uint64_t worldFrame, Piece& p) const {
    p = Piece{};
    p.object = &layer;
    p.alpha = alpha;
    p.kind = Piece::Kind::LAYER;
    double deviceScale = 1;
    cairo_matrix_t frame;
    if (!rectMatrix(dc, layer, p.w, p.h, deviceScale, frame)) return false;
    // A layer that grows or shrinks is drawn on the same grid of scales as art. Its scale is taken
    // from the scales along its parents, not from its turned frame, whose rounding in the last bits
    // would redraw the picture at every turn.
    double scales = dc.fit.scale * dc.fit.scale;
    for (const Object* o = &layer; o != nullptr; o = o->parent()) scales *= o->localScale().x * o->localScale().y;
    deviceScale = std::sqrt(std::fabs(scales));
    const double scale = _impl->rasterScaleFor(&layer, deviceScale, worldFrame);
    // Followed also while it is painted as pieces, so that a picture taking over mid-spin knows it spins.
    _impl->motionOf(&layer, frame, p.w, p.h, worldFrame);
    const int pw = static_cast<int>(std::ceil(p.w * scale)) + 2, ph = static_cast<int>(std::ceil(p.h * scale)) + 2;
    if (pw > 8192 || ph > 8192) return false;
    // The layer's own space → the picture's pixels: its rect frame (y down), its scale, past the border.
    const Vec2 mn = layer.rectMin();
    DrawContext inner{dc.fit, dc.referenceHeight, &layer, {}};
    cairo_matrix_init(&inner.layerToPicture, scale, 0, 0, -scale, 1 - mn.x * scale, 1 + (mn.y + p.h) * scale);

    // What is inside, from the objects alone: deciding that it holds still costs no rasterising.
    Hasher content;
    content.add(pw);
    content.add(ph);
    int drawable = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Object* o = order[i];
        const float a = effectiveAlphaBelow(o, &layer);
        if (a <= 0.001f) continue;
        if (!content.drawable(*o)) continue;
        ++drawable;
        content.add(o);
        content.add(a);
        Affine m = o->localMatrix();
        for (const Object* up = o->parent(); up != nullptr && up != &layer; up = up->parent()) m = up->localMatrix() * m;
        content.add(std::array<float, 6>{m.a, m.b, m.c, m.d, m.tx, m.ty});
        content.add(o->rectMin());
        content.add(o->rectSize());
        if (const RectMask* mask = RectMask::enclosing(*o); mask != nullptr && isInside(*mask, layer)) {
            content.add(mask->rectMin());
            content.add(mask->rectSize());
        }
    }
    if (drawable == 0) return false;
    Impl::LayerPicture& shown = _impl->layers[&layer];
    shown.frame = _impl->frame;
    if (shown.seen != content.h) {
        shown.seen = content.h;
        shown.seenSince = worldFrame;
    }
    // While something inside moves, drawing the picture anew each frame would cost more than
    // drawing the pieces straight onto the target; keyed by the world's frame, so that drawing one
    // frame twice decides alike.
    if (worldFrame == shown.seenSince) return false;
    if (!shown.surface || shown.content != content.h) {
        // Its pieces at rest want rasters of their exact size, which the frames that drew them moving
        // did not make: the worker makes them while the pieces go on being painted as they were
        // (once the wheel's slices had settled, making them here cost one frame 7 ms).
        constexpr std::uint64_t kLayerWaitFrames = 20;
        if (_impl->worker && _impl->windowFrame &&
            (shown.waitFrom == 0 || worldFrame < shown.waitFrom + kLayerWaitFrames)) {
            const bool awaiting = _impl->awaiting;
            _impl->awaiting = false;
            _impl->deferFading = true;
            for (std::size_t i = from; i < to; ++i) {
                Object* o = order[i];
                const float a = effectiveAlphaBelow(o, &layer);
                Piece q;
                if (a > 0.001f) preparePiece(inner, o, a, pw, ph, worldFrame, true, q);
                // Everything was asked for in the first frame it waited.
                if (_impl->awaiting && shown.waitFrom != 0) break;
            }
            _impl->deferFading = false;
            const bool missing = _impl->awaiting;
            _impl->awaiting = awaiting || missing;
            if (missing) {
                if (shown.waitFrom == 0) shown.waitFrom = worldFrame;
                return false;
            }
        }
        shown.waitFrom = 0;
        shown.content = content.h;
        ++_impl->layerRedraws;
        std::vector<Piece>& pieces = _impl->layerPieces;
        pieces.clear();
        for (std::size_t i = from; i < to; ++i) {
            Object* o = order[i];
            const float a = effectiveAlphaBelow(o, &layer);
            Piece q;
            if (a > 0.001f && preparePiece(inner, o, a, pw, ph, worldFrame, false, q)) pieces.push_back(q);
        }
        shown.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
        cairo_t* lc = cairo_create(shown.surface.get());
        cairo_rectangle(lc, 1, 1, pw - 2, ph - 2);
        cairo_clip(lc);
        for (const Piece& q : pieces) paint(lc, q);
        cairo_destroy(lc);
        cairo_surface_flush(shown.surface.get());
        measureDisc(shown.surface.get(), shown.opaque, shown.visible, shown.outline);
    }
    p.raster = shown.surface.get();
    p.rasterScale = scale;
    p.matrix = frame;
    p.outline = &shown.outline;
    _impl->noteMotion(p, &layer, worldFrame);
    // Picture pixels → target pixels.
    cairo_matrix_t unpicture;
    cairo_matrix_init(&unpicture, 1 / scale, 0, 0, 1 / scale, -1 / scale, -1 / scale);
    cairo_matrix_multiply(&p.clipMatrix, &unpicture, &frame);
    p.box = deviceBox(p.clipMatrix, 0, 0, pw, ph, width, height);
    {
        // Turned, a round picture's square reaches past its disc; only the disc shows and changes.
        double cx = pw / 2.0, cy = ph / 2.0;
        cairo_matrix_transform_point(&p.clipMatrix, &cx, &cy);
        const double s =
            std::sqrt(std::fabs(p.clipMatrix.xx * p.clipMatrix.yy - p.clipMatrix.xy * p.clipMatrix.yx));
        const double reach = shown.visible * s + 2;
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        const Box disc = deviceBox(identity, cx - reach, cy - reach, cx + reach, cy + reach, width, height);
        p.box = Box{std::max(p.box.x0, disc.x0), std::max(p.box.y0, disc.y0), std::min(p.box.x1, disc.x1),
                    std::min(p.box.y1, disc.y1)};
        // Filtering blends the disc's edge a pixel or two inward.
        if (alpha >= 0.999f && shown.opaque * s > 8) {
            p.coverRadius = shown.opaque * s - 3;
            p.coverX = cx;
            p.coverY = cy;
        }
    }
    p.clipMatrix = {};
    if (!clipToMask(dc, layer, width, height, p)) return false;
    if (p.clipped) p.coverRadius = 0;
    if (emptyBox(p.box)) return false;
    Hasher hash;
    hash.add(p.hash);
    hash.add(content.h);
    hash.add(p.raster);
    hash.add(static_cast<int>(p.kind));
    hash.add(p.matrix);
    hash.add(p.alpha);
    hash.add(p.fast);
    p.hash = hash.h;
    return true;
}

namespace {
// How long a popup fading in may wait for its rasters before the frame makes them itself.
constexpr std::uint64_t kGroupWaitFrames = 20;
}  // namespace

bool Renderer::needsFadeFrames(const Box& box, int width, int height) {
    return 8.0 * (box.x1 - box.x0) * (box.y1 - box.y0) >= static_cast<double>(width) * height;
}

bool Renderer::fadesMuch(const DrawContext& dc, const Object& group, int width, int height) const {
    double w = 0, h = 0, deviceScale = 1;
    cairo_matrix_t m;
    if (!rectMatrix(dc, group, w, h, deviceScale, m)) return false;
    return needsFadeFrames(deviceBox(m, 0, 0, w, h, width, height), width, height);
}

bool Renderer::movesInside(const std::vector<Object*>& order, std::size_t from, std::size_t to) const {
    if (_impl->tweens == nullptr) return false;
    for (std::size_t i = from; i < to; ++i)
        if (_impl->tweens->isMoving(order[i])) return true;
    return false;
}

Renderer::GroupDraw Renderer::prepareGroup(const DrawContext& dc, const Object& group,
                                           const std::vector<Object*>& order, std::size_t from,
                                           std::size_t to, float alpha, int width, int height,
                                           std::uint64_t worldFrame, Piece& p) const {
    // What is inside, from the objects alone: deciding that it holds still costs no rasterising.
    Hasher content;
    content.add(width);
    content.add(height);
    int drawable = 0;
    for (std::size_t i = from; i < to; ++i) {
        const Object* o = order[i];
        if (CachedLayer::liveCount() > 0 && o->isKind(OBJECT_KIND_CACHED_LAYER)) return GroupDraw::PIECES;
        const float a = effectiveAlphaBelow(o, &group);
        if (a <= 0.001f) continue;
        if (!content.drawable(*o)) continue;
        // A group inside that ignores this one's alpha does not fade with it.
        if (std::fabs(effectiveAlpha(o) - alpha * a) > 1e-4f) return GroupDraw::PIECES;
        ++drawable;
        content.add(o);
        content.add(a);
        content.frame(*o);
        if (RectMask::liveCount() > 0) {
            if (const RectMask* mask = RectMask::enclosing(*o)) content.frame(*mask);
        }
    }
    if (drawable == 0) return GroupDraw::PIECES;
    Impl::GroupPicture& g = _impl->groups[&group];
    const bool seenLastFrame = g.frame + 1 == _impl->frame;
    // How far its alpha moved since the last frame that saw it (0: it was not seen).
    const float alphaStep = seenLastFrame ? alpha - g.alpha : 0;
    g.frame = _impl->frame;
    g.alpha = alpha;
    if (g.seen != content.h) {
        g.seen = content.h;
        g.seenSince = worldFrame;
    }
    std::vector<Piece>& pieces = _impl->groupPieces;
    auto preparePieces = [&](bool mayDefer, bool untilMissing = false) {
        pieces.clear();
        for (std::size_t i = from; i < to; ++i) {
            Object* o = order[i];
            const float a = effectiveAlphaBelow(o, &group);
            Piece q;
            if (a > 0.001f && preparePiece(dc, o, a, width, height, worldFrame, mayDefer, q))
                pieces.push_back(q);
            else if (untilMissing && _impl->awaiting)
                return;
        }
    };
    // A popup fading in whose art is still being made shows a frame or two later, whole, instead of
    // holding up the frames meanwhile; one already on screen never drops out.
    bool prepared = false;
    if (g.drawn + 1 != _impl->frame && (g.waitFrom == 0 || worldFrame + 1 < g.waitFrom + kGroupWaitFrames)) {
        const bool awaiting = _impl->awaiting;
        _impl->awaiting = false;
        _impl->deferFading = true;
        // Everything was asked for in the first frame it waited; after that the first raster still
        // missing says enough.
        preparePieces(true, g.waitFrom != 0);
        _impl->deferFading = false;
        const bool missing = _impl->awaiting;
        _impl->awaiting = awaiting || missing;
        if (missing) {
            if (g.waitFrom == 0) g.waitFrom = worldFrame + 1;
            return GroupDraw::WAIT;
        }
        prepared = true;
    }
    const bool appearing = g.drawn + 1 != _impl->frame;
    g.drawn = _impl->frame;
    g.waitFrom = 0;
    // A fade that ended keeps its picture (the same pixels at full alpha) until something inside
    // changes, so that its last frame does not repaint every piece.
    if (alpha >= 0.999f && (!g.surface || g.content != content.h)) {
        if (g.surface && _impl->picturedLastFrame(&group)) _impl->retire(&group, g);
        return GroupDraw::PIECES;
    }
    // While something inside changes, a new picture every frame would cost more than the pieces; a
    // group appearing is pictured at once, as most fade in whole, unless something inside it is
    // already on the move (a big win's headline zooming in as it fades) or was changing while it
    // waited for its art (it grows into place): that picture would serve one frame.
    if (worldFrame == g.seenSince && (!appearing || seenLastFrame || movesInside(order, from, to)))
        return GroupDraw::PIECES;
    // A fade about to end would use a new picture for one frame: its pieces cost less.
    if ((!g.surface || g.content != content.h) && alphaStep > 0 && alpha + alphaStep >= 0.999f)
        return GroupDraw::PIECES;
    if (!g.surface || g.content != content.h) {
        if (!prepared) preparePieces(false);
        Box box{width, height, 0, 0};
        for (const Piece& q : pieces) {
            box = {std::min(box.x0, q.box.x0), std::min(box.y0, q.box.y0), std::max(box.x1, q.box.x1),
                   std::max(box.y1, q.box.y1)};
        }
        if (emptyBox(box)) return GroupDraw::PIECES;
        // Fresh pixels would cost this frame more than painting the pieces: they are made meanwhile.
        // A small group (a light on a panel, half lit for good) has fresh pixels of its own: the
        // full-window frames, held for it, would cost the whole table more memory than a popup.
        const bool small = !needsFadeFrames(box, width, height);
        if (!small && !_impl->fadeFramesFor(width, height, worldFrame)) return GroupDraw::PIECES;
        ++_impl->groupRedraws;
        g.content = content.h;
        g.box = box;
        const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
        g.surface.reset();
        if (!small && (_impl->pictureOwner == nullptr || _impl->pictureOwner == &group) &&
            _impl->fadeWidth >= bw && _impl->fadeHeight >= bh) {
            // In the frame kept for it, cleared as far as the picture reaches.
            auto* data = reinterpret_cast<unsigned char*>(_impl->fade.picture());
            const int stride = _impl->fadeWidth * 4;
            for (int y = 0; y < bh; ++y)
                std::memset(data + static_cast<std::ptrdiff_t>(y) * stride, 0, bw * 4u);
            g.surface.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bw, bh, stride));
            _impl->pictureOwner = &group;
        } else {
            g.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh));
        }
        // The pieces are placed in target pixels; the picture starts at the box's corner.
        cairo_surface_set_device_offset(g.surface.get(), -box.x0, -box.y0);
        cairo_t* gc = cairo_create(g.surface.get());
        for (const Piece& q : pieces) paint(gc, q);
        cairo_destroy(gc);
        g.inside.clear();
        g.insideObjects.clear();
        g.insideBelow.clear();
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            g.inside.push_back({pieces[k].hash, pieces[k].box, 0});
            g.insideObjects.push_back(pieces[k].object);
            g.insideBelow.push_back(k > 0 ? pieces[k - 1].object : nullptr);
        }
        cairo_surface_set_device_offset(g.surface.get(), 0, 0);
        cairo_surface_flush(g.surface.get());
    }
    g.pictured = _impl->frame;
    // A picture kept after its fade ended does not hold the frames: they go as they would have.
    if (alpha < 0.999f && needsFadeFrames(g.box, width, height)) _impl->fadeUsed = worldFrame;
    p = Piece{};
    p.object = &group;
    p.kind = Piece::Kind::GROUP;
    p.alpha = alpha;
    p.raster = g.surface.get();
    p.box = g.box;
    Hasher hash;
    hash.add(content.h);
    hash.add(p.raster);
    hash.add(static_cast<int>(p.kind));
    hash.add(std::array<int, 4>{p.box.x0, p.box.y0, p.box.x1, p.box.y1});
    // As Cairo paints it, in 256 steps: a slow fade (the wheel's rays dimming over five seconds)
    // repaints only in the frames where its pixels change.
    hash.add(cairoByte(p.alpha));
    p.hash = hash.h;
    return GroupDraw::PICTURE;
}

void Renderer::prepare(const World& world, int width, int height, std::vector<Piece>& out, bool mayDefer) const {
    out.clear();
    ++_impl->frame;
    _impl->adoptFinished();
    const DrawContext dc{fit(width, height), _options.referenceSize.y};
    _impl->sizeFor(width, height);
    _impl->unsettled = false;
    _impl->awaiting = false;
    const Object* below = nullptr;
    const std::uint64_t worldFrame = static_cast<std::uint64_t>(world.time().frameCount);
    _impl->worldFrame = worldFrame;
    _impl->tweens = &world.tweens();
    _impl->forgetOldScales(worldFrame);
    _impl->forgetOldMotion(worldFrame);
    _impl->forgetOldKeys();
    _impl->windowFrame = mayDefer;
    const std::vector<Object*> objects = DrawOrder::collect(world);
    // Stacking: a piece that moves in the order changes the pixels it covers.
    auto stack = [&](Piece& p, const Object* o) {
        p.own = p.hash;
        Hasher hash;
        hash.add(p.hash);
        hash.add(below);
        p.hash = hash.h;
        below = o;
        out.push_back(p);
    };
    for (std::size_t i = firstUncovered(objects, width, height); i < objects.size(); ++i) {
        Object* o = objects[i];
        const float alpha = effectiveAlpha(o);
        Piece p;
        bool drawn = false;
        if (mayDefer && alpha > 0.001f && o->isKind(OBJECT_KIND_CANVAS_GROUP) &&
            (alpha < 0.999f || _impl->picturedLastFrame(o))) {
            // Opened with no notice ahead: what the fade works in is made while it waits for its art.
            if (alpha < 0.999f && fadesMuch(dc, *o, width, height)) _impl->fade.request(width, height);
            std::size_t end = i + 1;
            while (end < objects.size() && isInside(*objects[end], *o)) ++end;
            // A dim over the whole window stays a piece of its own, faded over the kept frame beneath
            // it (drawChanges); in the group's picture it would cover what shows through it.
            std::size_t from = i + 1;
            while (from < end) {
                // Only flat colour is looked at: art would be rasterised here for nothing.
                const auto* flat = asImage(objects[from]);
                Piece dim;
                if (flat == nullptr || flat->texture() || !artFile(flat->sprite()).empty() ||
                    !preparePiece(dc, objects[from], effectiveAlpha(objects[from]), width, height, worldFrame,
                                  true, dim) ||
                    dim.kind != Piece::Kind::FLAT || dim.box.x0 != 0 || dim.box.y0 != 0 ||
                    dim.box.x1 != width || dim.box.y1 != height)
                    break;
                stack(dim, objects[from++]);
            }
            Piece g;
            const GroupDraw how =
                from < end ? prepareGroup(dc, *o, objects, from, end, alpha, width, height, worldFrame, g)
                           : GroupDraw::PIECES;
            if (how == GroupDraw::PICTURE) stack(g, o);
            // Whatever is left goes piece by piece.
            i = how == GroupDraw::PIECES ? from - 1 : end - 1;
            continue;
        }
        if (CachedLayer::liveCount() > 0 && o->isKind(OBJECT_KIND_CACHED_LAYER)) {
            // Its subtree follows it in the order and goes into its picture, not onto the target.
            std::size_t end = i + 1;
            while (end < objects.size() && isInside(*objects[end], *o)) ++end;
            if (alpha > 0.001f && prepareLayer(dc, static_cast<const CachedLayer&>(*o), objects, i + 1, end, alpha,
                                               width, height, worldFrame, p)) {
                i = end - 1;
                drawn = true;
            }
        } else if (alpha > 0.001f) {
            drawn = preparePiece(dc, o, alpha, width, height, worldFrame, mayDefer, p);
        }
        if (!drawn) continue;
        stack(p, o);
    }
    _impl->forgetOldLayers();
    _impl->forgetOldTurnedCopies();
    _impl->forgetOldGroups();
    _impl->forgetOldParses();
}

namespace {

bool turned(const cairo_matrix_t& m) { return std::fabs(m.xy) > 1e-9 || std::fabs(m.yx) > 1e-9; }

double pictureScale(const cairo_matrix_t& m) {
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

// Cairo filters a picture bilinearly from 3/4 of its size up to 4/3 of it, as the blitter does.
// Below 3/4 it convolves with a wider box, at ten to thirty times the cost: a picture growing or
// shrinking is drawn from the scale grid's next raster up, which is never more than 1/√2 larger,
// and there the wider box only softens its edges by a shade no one sees while it moves. Those
// are filtered bilinearly too.
constexpr double kBilinearLow = 0.70;
bool bilinearScale(const cairo_matrix_t& m) {
    const double scale = pictureScale(m);
    return scale > kBilinearLow && scale < 1.32;
}
// A pattern (text's coverage) filtered bilinearly where Cairo's own choice would convolve.
void shrinkBilinearly(cairo_pattern_t* pattern, const cairo_matrix_t& toTarget) {
    const double scale = pictureScale(toTarget);
    if (scale > kBilinearLow && scale < 0.76) cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
}
// The source pattern `cr` holds now, the same way.
void shrinkBilinearly(cairo_t* cr, const cairo_matrix_t& toTarget) {
    shrinkBilinearly(cairo_get_source(cr), toTarget);
}

std::uint32_t premultiplied(Color c) {
    auto q = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    return (q(a) << 24) | (q(c.r * a) << 16) | (q(c.g * a) << 8) | q(c.b * a);
}

// Paints a raster through a turn with our own blitter where pixman would take its slow path, under
// the clip `cr` has; false (nothing painted) where it cannot: a clip that is no set of whole-pixel
// rectangles, another kind of target or operator. With `maskColor` the raster is text's coverage
// (A8), painted in that colour.
// Blends one disc of a premultiplied colour over the pixels of [x0, x1) × [y0, y1) it covers, each
// by the share of it inside the disc: whole inside, and counted on a 4×4 grid of points where the
// edge crosses it, which comes out within a few levels of a path fill.
void blendDisc(std::uint8_t* data, int stride, double cx, double cy, double radius, const float rgba[4],
               int x0, int y0, int x1, int y1) {
    const double reach = radius + 0.5;
    y0 = std::max(y0, static_cast<int>(std::floor(cy - reach)));
    y1 = std::min(y1, static_cast<int>(std::ceil(cy + reach)));
    for (int y = y0; y < y1; ++y) {
        const double dy = y + 0.5 - cy;
        const double dy2 = dy * dy;
        if (dy2 >= reach * reach) continue;
        const double half = std::sqrt(reach * reach - dy2);
        const int from = std::max(x0, static_cast<int>(std::floor(cx - half)));
        const int to = std::min(x1, static_cast<int>(std::ceil(cx + half)));
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = from; x < to; ++x) {
            const double dx = x + 0.5 - cx;
            const double dist = std::sqrt(dx * dx + dy2);
            double cover = 1;
            if (dist > radius - 0.75) {
                if (dist >= radius + 0.75) continue;
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy) {
                    const double py = y + (sy + 0.5) / 4 - cy;
                    for (int sx = 0; sx < 4; ++sx) {
                        const double px = x + (sx + 0.5) / 4 - cx;
                        inside += px * px + py * py < radius * radius;
                    }
                }
                if (inside == 0) continue;
                cover = inside / 16.0;
            }
            const float k = static_cast<float>(cover);
            const float a = rgba[3] * k;
            const float keep = 1 - a;
            const std::uint32_t d = row[x];
            auto channel = [&](int shift, float src) {
                const float v = src * k * 255.0f + static_cast<float>((d >> shift) & 0xff) * keep;
                return static_cast<std::uint32_t>(std::min(255.0f, v + 0.5f)) << shift;
            };
            row[x] = channel(24, rgba[3]) | channel(16, rgba[0]) | channel(8, rgba[1]) | channel(0, rgba[2]);
        }
    }
}

// Our own pixel loops paint only where the clip is whole target pixels (the damage rectangles of a
// frame) and the target has no device offset; anything else goes through Cairo.
struct PixelClips {
    PixelClips(cairo_t* cr, cairo_surface_t* target) {
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(target, &ox, &oy);
        if (ox != 0 || oy != 0) return;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        list = cairo_copy_clip_rectangle_list(cr);
        cairo_restore(cr);
        usable = list->status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; usable && i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            usable = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                     r.height == std::floor(r.height);
        }
    }
    ~PixelClips() {
        if (list != nullptr) cairo_rectangle_list_destroy(list);
    }
    PixelClips(const PixelClips&) = delete;
    PixelClips& operator=(const PixelClips&) = delete;

    cairo_rectangle_list_t* list = nullptr;
    bool usable = false;
};

// A particle piece's discs straight into an image target, under an upright frame of one scale:
// a path fill each costs a hundred coins most of a millisecond. False: nothing is painted and the
// caller fills paths.
bool fillDiscs(cairo_t* cr, const ParticleEmitter& emitter, const cairo_matrix_t& m, double h, float alpha,
               const Renderer::Box& box) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return false;
    if (std::fabs(m.xy) > 1e-9 || std::fabs(m.yx) > 1e-9 || m.xx <= 0 ||
        std::fabs(m.xx - std::fabs(m.yy)) > 1e-9)
        return false;
    // Sparks a few pixels wide are all edge: a path fill says better how much of them shows.
    for (const auto& q : emitter.particles()) {
        if (std::max(0.5f, q.size / 2) * m.xx < 2) return false;
    }
    const PixelClips clips(cr, target);
    if (clips.usable) {
        cairo_surface_flush(target);
        std::uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
        const Vec2 mn = emitter.rectMin();
        for (const auto& q : emitter.particles()) {
            const double lx = q.position.x - mn.x, ly = (mn.y + h) - q.position.y;
            double cx = lx, cy = ly;
            cairo_matrix_transform_point(&m, &cx, &cy);
            const double radius = std::max(0.5f, q.size / 2) * m.xx;
            const float a = q.color.a * alpha;
            if (a <= 0) continue;
            const float rgba[4] = {q.color.r * a, q.color.g * a, q.color.b * a, a};
            const int bx0 = std::max({box.x0, 0, static_cast<int>(std::floor(cx - radius - 1))});
            const int by0 = std::max({box.y0, 0, static_cast<int>(std::floor(cy - radius - 1))});
            const int bx1 = std::min({box.x1, tw, static_cast<int>(std::ceil(cx + radius + 1))});
            const int by1 = std::min({box.y1, th, static_cast<int>(std::ceil(cy + radius + 1))});
            for (int i = 0; i < clips.list->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clips.list->rectangles[i];
                const int x0 = std::max(bx0, static_cast<int>(r.x)),
                          y0 = std::max(by0, static_cast<int>(r.y));
                const int x1 = std::min(bx1, static_cast<int>(r.x + r.width));
                const int y1 = std::min(by1, static_cast<int>(r.y + r.height));
                if (x1 > x0 && y1 > y0) blendDisc(data, stride, cx, cy, radius, rgba, x0, y0, x1, y1);
            }
        }
        cairo_surface_mark_dirty(target);
    }
    return clips.usable;
}

bool blitTurned(cairo_t* cr, cairo_surface_t* raster, const cairo_matrix_t& toTarget, float alpha,
                const Renderer::Box& box, const Color* maskColor = nullptr,
                const AffineOutline* outline = nullptr, bool nearest = false) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(raster) != (maskColor != nullptr ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32) ||
        cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return false;
    const PixelClips clips(cr, target);
    if (clips.usable) {
        AffineBlit blit{cairo_image_surface_get_data(raster),
                        cairo_image_surface_get_stride(raster),
                        cairo_image_surface_get_width(raster),
                        cairo_image_surface_get_height(raster),
                        toTarget.xx,
                        toTarget.yx,
                        toTarget.xy,
                        toTarget.yy,
                        toTarget.x0,
                        toTarget.y0,
                        alpha};
        blit.outline = outline;
        blit.nearest = nearest;
        cairo_surface_flush(target);
        std::uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
        for (int i = 0; i < clips.list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clips.list->rectangles[i];
            const int x0 = std::max({box.x0, 0, static_cast<int>(r.x)});
            const int y0 = std::max({box.y0, 0, static_cast<int>(r.y)});
            const int x1 = std::min({box.x1, tw, static_cast<int>(r.x + r.width)});
            const int y1 = std::min({box.y1, th, static_cast<int>(r.y + r.height)});
            if (x1 <= x0 || y1 <= y0) continue;
            if (maskColor != nullptr)
                blitAffineMaskOverInBands(blit, premultiplied(*maskColor), data, stride, x0, y0, x1, y1);
            else blitAffineOverInBands(blit, data, stride, x0, y0, x1, y1);
        }
        cairo_surface_mark_dirty(target);
    }
    return clips.usable;
}

}  // namespace

bool Renderer::paintTurnedCopy(cairo_t* cr, const Piece& p, float alpha) const {
    if (!p.still || p.fast || emptyBox(p.box) ||
        cairo_image_surface_get_format(p.raster) != CAIRO_FORMAT_ARGB32)
        return false;
    // Raster pixels → target pixels, as painting the piece straight onto the target has it.
    cairo_matrix_t toTarget;
    cairo_matrix_t unraster;
    const double s = 1 / p.rasterScale;
    if (p.kind == Piece::Kind::LAYER)
        cairo_matrix_init(&unraster, s, 0, 0, s, -s, -s);
    else
        cairo_matrix_init_scale(&unraster, s, s);
    cairo_matrix_multiply(&toTarget, &unraster, &p.matrix);
    auto it = _impl->turnedCopies.find(p.object);
    const bool same =
        it != _impl->turnedCopies.end() && it->second.raster == p.raster && it->second.alpha == alpha &&
        it->second.box.x0 == p.box.x0 && it->second.box.y0 == p.box.y0 && it->second.box.x1 == p.box.x1 &&
        it->second.box.y1 == p.box.y1 && std::memcmp(&it->second.toTarget, &toTarget, sizeof toTarget) == 0;
    if (!same) {
        const int bw = p.box.x1 - p.box.x0, bh = p.box.y1 - p.box.y0;
        const std::size_t bytes = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4;
        const std::size_t had =
            it != _impl->turnedCopies.end()
                ? static_cast<std::size_t>(cairo_image_surface_get_stride(it->second.surface.get())) *
                      static_cast<std::size_t>(cairo_image_surface_get_height(it->second.surface.get()))
                : 0;
        if (_impl->turnedCopyBytes - had + bytes > Impl::kTurnedCopyBytes) return false;
        Surface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh));
        if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_flush(copy.get());
        // The same samples as painting it straight onto the target, shifted to the copy's corner.
        AffineBlit blit{cairo_image_surface_get_data(p.raster),
                        cairo_image_surface_get_stride(p.raster),
                        cairo_image_surface_get_width(p.raster),
                        cairo_image_surface_get_height(p.raster),
                        toTarget.xx,
                        toTarget.yx,
                        toTarget.xy,
                        toTarget.yy,
                        toTarget.x0 - p.box.x0,
                        toTarget.y0 - p.box.y0,
                        alpha};
        blit.outline = p.outline != nullptr ? p.outline : _impl->outlineFor(p.raster);
        if (!blitAffineOverInBands(blit, cairo_image_surface_get_data(copy.get()),
                                   cairo_image_surface_get_stride(copy.get()), 0, 0, bw, bh))
            return false;
        cairo_surface_mark_dirty(copy.get());
        Impl::TurnedCopy& kept = _impl->turnedCopies[p.object];
        _impl->turnedCopyBytes = _impl->turnedCopyBytes - had +
                                 static_cast<std::size_t>(cairo_image_surface_get_stride(copy.get())) * bh;
        kept = {p.raster, toTarget, alpha, p.box, std::move(copy), _impl->frame};
        it = _impl->turnedCopies.find(p.object);
    }
    it->second.frame = _impl->frame;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, it->second.surface.get(), p.box.x0, p.box.y0);
    cairo_rectangle(cr, p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

void Renderer::paint(cairo_t* cr, const Piece& p) const {
    if (p.kind == Piece::Kind::GROUP) {
        // The picture lies on whole target pixels: a straight blend at the group's alpha.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0);
        cairo_clip(cr);
        cairo_set_source_surface(cr, p.raster, p.box.x0, p.box.y0);
        cairo_paint_with_alpha(cr, p.alpha);
        cairo_restore(cr);
        return;
    }
    if (p.kind == Piece::Kind::LAYER) {
        cairo_save(cr);
        if (p.clipped) {
            cairo_set_matrix(cr, &p.clipMatrix);
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 0, p.clipW, p.clipH);
            cairo_clip(cr);
        }
        // Upright pictures go through Cairo, which has fast paths for them.
        cairo_matrix_t toTarget;
        cairo_matrix_t unpicture;
        cairo_matrix_init(&unpicture, 1 / p.rasterScale, 0, 0, 1 / p.rasterScale, -1 / p.rasterScale, -1 / p.rasterScale);
        cairo_matrix_multiply(&toTarget, &unpicture, &p.matrix);
        if (!turned(p.matrix) || !bilinearScale(toTarget) ||
            !(paintTurnedCopy(cr, p, p.alpha) ||
              blitTurned(cr, p.raster, toTarget, p.alpha, p.box, nullptr, p.outline, p.fast))) {
            cairo_set_matrix(cr, &p.matrix);
            cairo_scale(cr, 1.0 / p.rasterScale, 1.0 / p.rasterScale);
            cairo_set_source_surface(cr, p.raster, -1, -1);
            shrinkBilinearly(cr, toTarget);
            cairo_paint_with_alpha(cr, p.alpha);
        }
        cairo_restore(cr);
        return;
    }
    cairo_save(cr);
    if (p.clipped) {
        cairo_set_matrix(cr, &p.clipMatrix);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, p.clipW, p.clipH);
        cairo_clip(cr);
    }
    cairo_set_matrix(cr, &p.matrix);
    switch (p.kind) {
        case Piece::Kind::ART:
        case Piece::Kind::TEXTURE:
        case Piece::Kind::FLAT: {
            const auto& img = static_cast<const Image&>(*p.object);
            clipFill(cr, img, p.w, p.h);
            if (p.kind == Piece::Kind::TEXTURE) {
                drawTexture(cr, *img.texture(), p.w, p.h, img.color(), p.alpha);
            } else if (p.kind == Piece::Kind::FLAT) {
                const Color c = img.color();
                cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * p.alpha);
                cairo_rectangle(cr, 0, 0, p.w, p.h);
                cairo_fill(cr);
            } else {
                cairo_matrix_t toTarget;
                cairo_matrix_t unraster;
                cairo_matrix_init_scale(&unraster, 1.0 / p.rasterScale, 1.0 / p.rasterScale);
                cairo_matrix_multiply(&toTarget, &unraster, &p.matrix);
                const bool filled = img.fillMethod() != Image::FillMethod::NONE || img.hasMaterialFloat("_Amount");
                if (filled || !turned(p.matrix) || !bilinearScale(toTarget) ||
                    !(paintTurnedCopy(cr, p, p.alpha * img.color().a) ||
                      blitTurned(cr, p.raster, toTarget, p.alpha * img.color().a, p.box, nullptr,
                                 _impl->outlineFor(p.raster), p.fast))) {
                    cairo_scale(cr, 1.0 / p.rasterScale, 1.0 / p.rasterScale);
                    cairo_set_source_surface(cr, p.raster, 0, 0);
                    if (p.standIn) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                    else shrinkBilinearly(cr, toTarget);
                    cairo_paint_with_alpha(cr, p.alpha * img.color().a);
                }
            }
            break;
        }
        case Piece::Kind::TEXT:
            if (p.upright) {
                cairo_identity_matrix(cr);
                cairo_translate(cr, std::floor(p.matrix.x0) + p.text.pixelX, std::floor(p.matrix.y0) + p.text.pixelY);
            } else {
                cairo_scale(cr, 1.0 / p.text.scale, 1.0 / p.text.scale);
                cairo_translate(cr, p.text.pixelX - p.phaseX, p.text.pixelY - p.phaseY);
            }
            if (p.text.mask) {
                const Color c = static_cast<const Label&>(*p.object).color();
                cairo_matrix_t toTarget;
                cairo_get_matrix(cr, &toTarget);
                // Scaled or turned coverage has no fast path in pixman (10 ns a pixel and more, a
                // headline growing over the whole frame took 10 ms): our blitter paints it.
                if (!p.upright && (bilinearScale(toTarget) || p.restSized || p.standIn) &&
                    blitTurned(cr, p.text.surface, toTarget, p.alpha, p.box, &c))
                    break;
                cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * p.alpha);
                cairo_pattern_t* mask = cairo_pattern_create_for_surface(p.text.surface);
                if (p.restSized || p.standIn) cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
                else if (!p.upright) shrinkBilinearly(mask, toTarget);
                cairo_mask(cr, mask);
                cairo_pattern_destroy(mask);
            } else {
                cairo_set_source_surface(cr, p.text.surface, 0, 0);
                if (p.restSized || p.standIn) {
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                } else if (!p.upright) {
                    cairo_matrix_t toTarget;
                    cairo_get_matrix(cr, &toTarget);
                    shrinkBilinearly(cr, toTarget);
                }
                cairo_paint_with_alpha(cr, p.alpha);
            }
            break;
        case Piece::Kind::LAYER:
        case Piece::Kind::GROUP:
            break;
        case Piece::Kind::PARTICLES: {
            const auto& emitter = static_cast<const ParticleEmitter&>(*p.object);
            if (!p.clipped && fillDiscs(cr, emitter, p.matrix, p.h, p.alpha, p.box)) break;
            const Vec2 mn = emitter.rectMin();
            for (const auto& q : emitter.particles()) {
                // Particles live in the emitter's frame (y up); the rect frame is y down.
                const double px = q.position.x - mn.x, py = (mn.y + p.h) - q.position.y;
                cairo_set_source_rgba(cr, q.color.r, q.color.g, q.color.b, q.color.a * p.alpha);
                cairo_arc(cr, px, py, std::max(0.5f, q.size / 2), 0, 2 * kPi);
                cairo_fill(cr);
            }
            break;
        }
    }
    cairo_restore(cr);
}

std::size_t Renderer::paintBackground(cairo_t* cr, const Fit& f, const std::vector<Piece>& pieces, int width,
                                      int height) const {
    cairo_identity_matrix(cr);
    if (!pieces.empty() && coversTarget(pieces.front(), width, height)) {
        // Opaque art laid pixel for pixel over the whole target (a room's backdrop) hides the
        // background and needs no blending: copied, it costs a full-frame repaint a millisecond less.
        const Piece& p = pieces.front();
        cairo_rectangle(cr, f.offsetX, f.offsetY, _options.referenceSize.x * f.scale, _options.referenceSize.y * f.scale);
        cairo_clip(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, p.raster, std::round(p.matrix.x0), std::round(p.matrix.y0));
        cairo_paint(cr);
        cairo_restore(cr);
        return 1;
    }
    paintBackground(cr, f);
    return 0;
}

void Renderer::paintBackground(cairo_t* cr, const Fit& f) const {
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, _options.letterbox.r, _options.letterbox.g, _options.letterbox.b, _options.letterbox.a);
    cairo_paint(cr);
    cairo_rectangle(cr, f.offsetX, f.offsetY, _options.referenceSize.x * f.scale, _options.referenceSize.y * f.scale);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, _options.background.r, _options.background.g, _options.background.b,
                          _options.background.a);
    cairo_paint(cr);
}

bool Renderer::coversTarget(const Piece& p, int width, int height) const {
    if (p.kind != Piece::Kind::ART || p.clipped || p.alpha < 1 || _impl->opaque.count(p.raster) == 0) return false;
    const auto& img = static_cast<const Image&>(*p.object);
    if (img.color().a < 1 || img.fillMethod() != Image::FillMethod::NONE || img.hasMaterialFloat("_Amount"))
        return false;
    // Only a raster drawn at its own size on whole pixels is copied exactly as painting it would.
    const cairo_matrix_t& m = p.matrix;
    const double s = p.rasterScale;
    if (std::fabs(m.xy) > 1e-9 || std::fabs(m.yx) > 1e-9 || std::fabs(m.xx / s - 1) > 1e-9 ||
        std::fabs(m.yy / s - 1) > 1e-9 || std::fabs(m.x0 - std::round(m.x0)) > 1e-6 ||
        std::fabs(m.y0 - std::round(m.y0)) > 1e-6)
        return false;
    const double x0 = std::round(m.x0), y0 = std::round(m.y0);
    return x0 <= 0 && y0 <= 0 && x0 + cairo_image_surface_get_width(p.raster) >= width &&
           y0 + cairo_image_surface_get_height(p.raster) >= height;
}

void Renderer::draw(const World& world, cairo_t* cr, int width, int height) const {
    std::vector<Piece> pieces;
    prepare(world, width, height, pieces);
    const Fit f = fit(width, height);
    cairo_save(cr);
    for (std::size_t i = paintBackground(cr, f, pieces, width, height); i < pieces.size(); ++i) paint(cr, pieces[i]);
    cairo_restore(cr);
    extendIntoLetterbox(cr, f, width, height);
    _impl->trim();
}

void Renderer::holdUntilWhole() const {
    if (_impl->worker) _impl->holdFrames = 30;
}

void Renderer::forgetFrame() const {
    _impl->shown.clear();
    _impl->unsettled = true;
    _impl->shownWidth = _impl->shownHeight = 0;
}

bool Renderer::addParticleChanges(const Piece& p, bool fresh, int width, int height,
                                  const std::function<void(const Box&)>& addBox) const {
    const auto& emitter = static_cast<const ParticleEmitter&>(*p.object);
    std::vector<Box>& now = _impl->particlesNow;
    now.clear();
    const Vec2 mn = emitter.rectMin();
    for (const auto& q : emitter.particles()) {
        // Where paint() puts each particle, clipped as the piece is.
        const double px = q.position.x - mn.x, py = (mn.y + p.h) - q.position.y;
        const double r = std::max(0.5f, q.size / 2);
        Box b = deviceBox(p.matrix, px - r, py - r, px + r, py + r, width, height);
        b = Box{std::max(b.x0, p.box.x0), std::max(b.y0, p.box.y0), std::min(b.x1, p.box.x1), std::min(b.y1, p.box.y1)};
        if (emptyBox(b)) continue;
        // On a grid, a hundred coins' squares join into a few runs per row of cells instead of
        // cutting the damage into a thousand slivers, each a clip box every piece beneath is
        // painted through.
        b = Box{b.x0 / kParticleCell * kParticleCell, b.y0 / kParticleCell * kParticleCell,
                std::min(width, (b.x1 + kParticleCell - 1) / kParticleCell * kParticleCell),
                std::min(height, (b.y1 + kParticleCell - 1) / kParticleCell * kParticleCell)};
        now.push_back(b);
    }
    std::vector<Box>& before = _impl->particlesShown[p.object];
    // Past a few hundred, the boxes cost more to join than the pixels they spare.
    const bool each = !fresh && now.size() <= 400 && before.size() <= 400 && !before.empty();
    if (each) {
        for (const Box& b : before) addBox(b);
        for (const Box& b : now) addBox(b);
    }
    before.swap(now);
    return each;
}

std::vector<Renderer::Box> Renderer::drawChanges(const World& world, cairo_t* cr, int width, int height) const {
    const bool whole = width != _impl->shownWidth || height != _impl->shownHeight;
    // Most frames of an idle screen change nothing: the fingerprint says so for a fraction of what
    // preparing every piece costs. Not while some raster still waits to be made sharp again.
    if (_impl->fadeUsed + Impl::kFadeFramesKept < static_cast<std::uint64_t>(world.time().frameCount) &&
        _impl->fade.any())
        _impl->dropFadeFrames();
    // While the frames keep changing (a draw, a shower of coins) the next one almost surely does
    // too: the walk is skipped, and the pieces themselves say whether anything changed. After one
    // changed frame it is not, so that a single change is followed by a frame that costs nothing.
    if (_impl->changedFrames < 2 || whole) {
        const std::uint64_t print = fingerprint(world, width, height);
        if (!whole && !_impl->unsettled && _impl->fingerprintShown && print == _impl->shownFingerprint) {
            _impl->changedFrames = 0;
            return {};
        }
        _impl->shownFingerprint = print;
        _impl->fingerprintShown = true;
    } else {
        _impl->fingerprintShown = false;
    }
    std::vector<Piece>& pieces = _impl->pieces;
    prepare(world, width, height, pieces, true);
    if (_impl->holdFrames > 0) {
        if (_impl->awaiting && --_impl->holdFrames > 0) pieces.clear();
        else _impl->holdFrames = 0;
    }
    cairo_region_t* damage = cairo_region_create();
    auto addBox = [&](const Box& b) {
        if (emptyBox(b)) return;
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        cairo_region_union_rectangle(damage, &r);
    };
    if (whole) {
        _impl->shown.clear();
        addBox({0, 0, width, height});
    }
    const std::uint32_t stamp = ++_impl->shownStamp;
    const std::size_t dim = windowDim(pieces, width, height);
    bool dimChanged = false;
    // Where the target does not show what lies beneath the dim: what was above it or is gone, and
    // what changed under it. Everywhere else the frame beneath the dim is already on the target.
    cairo_region_t* notBeneath = cairo_region_create();
    auto addNotBeneath = [&](const Box& b) {
        if (emptyBox(b)) return;
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        cairo_region_union_rectangle(notBeneath, &r);
    };
    // Particles whose every box joined the damage this frame: painted without the damage's clip,
    // which costs each of a hundred discs a walk over its boxes.
    std::vector<char>& ownDamage = _impl->ownDamage;
    ownDamage.assign(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        auto [it, fresh] = _impl->shown.try_emplace(p.object);
        Impl::Shown& was = it->second;
        if (fresh && !whole && !_impl->retired.empty()) {
            // Shown already, from the picture its group just gave up, and unchanged since.
            auto r = _impl->retired.find(p.object);
            const Object* under = i > 0 ? pieces[i - 1].object : nullptr;
            if (r != _impl->retired.end()) {
                r->second.seen = true;
                if (r->second.hash == p.own &&
                    (r->second.below != nullptr ? r->second.below == under : _impl->retired.count(under) == 0)) {
                    was = {p.hash, p.box, stamp, stamp};
                    addNotBeneath(p.box);
                    continue;
                }
                addBox(r->second.box);
            }
        }
        std::uint32_t changed = was.changed;
        if (p.kind == Piece::Kind::PARTICLES) ownDamage[i] = fresh || was.hash != p.hash;
        if (fresh || was.hash != p.hash) {
            if (p.kind != Piece::Kind::PARTICLES || !addParticleChanges(p, fresh, width, height, addBox)) {
                addBox(p.box);
                if (!fresh) addBox(was.box);
            }
            if (i == dim) dimChanged = true;
            if (i < dim) addNotBeneath(p.box);
            if (i < dim && !fresh) addNotBeneath(was.box);
            changed = stamp;
        }
        if (i >= dim && !fresh) addNotBeneath(was.box);
        was = {p.hash, p.box, stamp, changed};
    }
    for (auto it = _impl->shown.begin(); it != _impl->shown.end();) {
        if (it->second.stamp != stamp && _impl->retiredGroups.count(it->first) != 0) {
            addNotBeneath(it->second.box);
            it = _impl->shown.erase(it);
        } else if (it->second.stamp != stamp) {
            addNotBeneath(it->second.box);
            addBox(it->second.box);
            _impl->particlesShown.erase(it->first);
            it = _impl->shown.erase(it);
        } else {
            ++it;
        }
    }
    // What the picture showed and no piece shows now.
    for (const auto& [_, r] : _impl->retired)
        if (!r.seen) addBox(r.box);
    _impl->retired.clear();
    _impl->retiredGroups.clear();
    _impl->shownWidth = width;
    _impl->shownHeight = height;

    std::vector<Box> changed;
    const int count = cairo_region_num_rectangles(damage);
    if (count > 0) {
        const Fit f = fit(width, height);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(damage, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
        const cairo_rectangle_int_t all{0, 0, width, height};
        const bool wholeDamage = cairo_region_contains_rectangle(damage, &all) == CAIRO_REGION_OVERLAP_IN;
        // A dim appearing (a popup's first frame): the target holds the frame beneath it but for a
        // few boxes, so that is the frame to keep.
        if (!whole && dimChanged && dim > 0 && _impl->beneath.dim != pieces[dim].object)
            keepBeneath(cr, pieces, dim, notBeneath, width, height);
        // A dim with nothing beneath it has nothing to keep.
        std::size_t first = 0;
        if (dim > 0 && dim < pieces.size()) {
            const std::size_t keep = settledAbove(pieces, dim, stamp);
            // An opaque disc above what is kept (the wheel turning) paints its inside anew anyway.
            cairo_region_t* hidden = cairo_region_create();
            for (std::size_t i = keep; i < pieces.size(); ++i) {
                const Piece& d = pieces[i];
                if (d.coverRadius > 0) addDiscInside(hidden, d.coverX, d.coverY, d.coverRadius);
            }
            first = restoreBeneath(cr, pieces, dim, keep, damage, hidden, wholeDamage, width, height);
            cairo_region_destroy(hidden);
        }
        // The kept frame is worth its memory while much of the window changes over it (a fade, a
        // popup's own large animation); a clock ticking on a popup does not keep it.
        if (first > 0) {
            cairo_rectangle_int_t e;
            cairo_region_get_extents(damage, &e);
            if (4.0 * e.width * e.height >= static_cast<double>(width) * height) _impl->fadeUsed = _impl->worldFrame;
        }
        if (first == 0) first = paintBackground(cr, f, pieces, width, height);
        // Pieces under an opaque disc turning above them are painted only around it. covers[k]:
        // what the discs from the k-th up hide.
        std::vector<std::size_t> discs;
        for (std::size_t i = first; i < pieces.size(); ++i) {
            if (pieces[i].coverRadius > 0) discs.push_back(i);
        }
        std::vector<cairo_region_t*> covers(discs.size());
        for (std::size_t k = discs.size(); k-- > 0;) {
            covers[k] = k + 1 < discs.size() ? cairo_region_copy(covers[k + 1]) : cairo_region_create();
            const Piece& d = pieces[discs[k]];
            addDiscInside(covers[k], d.coverX, d.coverY, d.coverRadius);
        }
        std::size_t above = 0;
        for (std::size_t i = first; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            while (above < discs.size() && discs[above] <= i) ++above;
            const cairo_rectangle_int_t r{p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0};
            if (cairo_region_contains_rectangle(damage, &r) == CAIRO_REGION_OVERLAP_OUT) continue;
            if (above == discs.size() && ownDamage[i]) {
                cairo_save(cr);
                cairo_reset_clip(cr);
                paint(cr, p);
                cairo_restore(cr);
            } else if (above == discs.size()) {
                paint(cr, p);
            } else {
                cairo_region_t* shows = cairo_region_create_rectangle(&r);
                cairo_region_intersect(shows, damage);
                cairo_region_subtract(shows, covers[above]);
                if (!cairo_region_is_empty(shows)) {
                    cairo_save(cr);
                    cairo_identity_matrix(cr);
                    cairo_new_path(cr);
                    for (int k = 0; k < cairo_region_num_rectangles(shows); ++k) {
                        cairo_rectangle_int_t part;
                        cairo_region_get_rectangle(shows, k, &part);
                        cairo_rectangle(cr, part.x, part.y, part.width, part.height);
                    }
                    cairo_clip(cr);
                    paint(cr, p);
                    cairo_restore(cr);
                }
                cairo_region_destroy(shows);
            }
        }
        for (cairo_region_t* c : covers) cairo_region_destroy(c);
        cairo_restore(cr);
        // The bars repeat the picture's edge: redone whole, they are a small strip when there are any.
        if (extendIntoLetterbox(cr, f, width, height)) {
            const int left = std::clamp(static_cast<int>(std::ceil(f.offsetX)) + 1, 0, width);
            const int right = std::clamp(static_cast<int>(std::floor(f.offsetX + _options.referenceSize.x * f.scale)) - 1, 0, width);
            const int top = std::clamp(static_cast<int>(std::ceil(f.offsetY)) + 1, 0, height);
            const int bottom = std::clamp(static_cast<int>(std::floor(f.offsetY + _options.referenceSize.y * f.scale)) - 1, 0, height);
            addBox({0, 0, left, height});
            addBox({right, 0, width, height});
            addBox({0, 0, width, top});
            addBox({0, bottom, width, height});
        }
        for (int i = 0; i < cairo_region_num_rectangles(damage); ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(damage, i, &r);
            changed.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
        }
    }
    _impl->changedFrames = changed.empty() ? 0 : _impl->changedFrames + 1;
    cairo_region_destroy(damage);
    cairo_region_destroy(notBeneath);
    _impl->trim();
    return changed;
}

std::size_t Renderer::windowDim(const std::vector<Piece>& pieces, int width, int height) const {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind != Piece::Kind::FLAT || p.box.x0 != 0 || p.box.y0 != 0 || p.box.x1 != width ||
            p.box.y1 != height || p.clipped)
            continue;
        const auto& img = static_cast<const Image&>(*p.object);
        if (p.alpha * img.color().a < 0.999f && img.fillMethod() == Image::FillMethod::NONE &&
            !img.hasMaterialFloat("_Amount"))
            return i;
    }
    return pieces.size();
}

namespace {

// The target as raw pixels, when it is an image Cairo draws into without an offset.
bool plainImage(cairo_surface_t* s, int width, int height) {
    double ox = 0, oy = 0;
    if (cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) cairo_surface_get_device_offset(s, &ox, &oy);
    return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 &&
           cairo_image_surface_get_width(s) == width && cairo_image_surface_get_height(s) == height &&
           ox == 0 && oy == 0;
}

}  // namespace

void Renderer::repaintInto(cairo_surface_t* surface, const std::vector<Piece>& pieces, std::size_t upTo,
                           const cairo_region_t* region, int width, int height) const {
    cairo_t* kc = cairo_create(surface);
    for (int i = 0, count = cairo_region_num_rectangles(region); i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(kc, r.x, r.y, r.width, r.height);
    }
    cairo_clip(kc);
    paintBackground(kc, fit(width, height));
    for (std::size_t i = 0; i < upTo; ++i) {
        const Piece& p = pieces[i];
        const cairo_rectangle_int_t r{p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0};
        if (cairo_region_contains_rectangle(region, &r) != CAIRO_REGION_OVERLAP_OUT) paint(kc, p);
    }
    cairo_destroy(kc);
}

void Renderer::keepBeneath(cairo_t* cr, const std::vector<Piece>& pieces, std::size_t dim,
                           const cairo_region_t* notBeneath, int width, int height) const {
    cairo_surface_t* target = cairo_get_target(cr);
    Impl::Beneath& kept = _impl->beneath;
    if (!plainImage(target, width, height) || !_impl->fadeFramesFor(width, height, _impl->worldFrame)) return;
    if (!kept.surface)
        kept.surface.reset(
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(_impl->fade.beneath()),
                                                CAIRO_FORMAT_ARGB32, width, height, width * 4));
    cairo_surface_flush(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (stride != cairo_image_surface_get_stride(kept.surface.get())) {
        kept.dim = nullptr;
        return;
    }
    std::memcpy(cairo_image_surface_get_data(kept.surface.get()), cairo_image_surface_get_data(target),
                static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    cairo_surface_mark_dirty(kept.surface.get());
    if (cairo_region_num_rectangles(notBeneath) > 0) {
        repaintInto(kept.surface.get(), pieces, dim, notBeneath, width, height);
        cairo_surface_flush(kept.surface.get());
    }
    kept.dim = pieces[dim].object;
    kept.count = dim;
    kept.shown.clear();
    for (std::size_t i = 0; i < dim; ++i)
        kept.shown[pieces[i].object] = {pieces[i].hash, pieces[i].box, kept.stamp};
}

std::size_t Renderer::settledAbove(const std::vector<Piece>& pieces, std::size_t dim, std::uint32_t stamp) const {
    // Long enough that a piece that moves now and then is not taken in and given back every time.
    constexpr std::uint32_t kSettledFrames = 8;
    std::size_t keep = dim;
    while (keep < pieces.size()) {
        const auto it = _impl->shown.find(pieces[keep].object);
        if (it == _impl->shown.end() || stamp - it->second.changed < kSettledFrames) break;
        ++keep;
    }
    return keep;
}

cairo_region_t* Renderer::joinFromTarget(cairo_surface_t* kept, cairo_surface_t* target,
                                         const std::vector<Piece>& pieces, std::size_t keep,
                                         const cairo_region_t* joining, const cairo_region_t* keptChanged,
                                         const cairo_region_t* changed, int width, int height) const {
    cairo_region_t* copy = cairo_region_create();
    // Bars beside the picture are painted over the pieces' edges afterwards: not the pieces' pixels.
    const Fit f = fit(width, height);
    if (f.offsetX > 0.5f || f.offsetY > 0.5f) return copy;
    cairo_region_union(copy, joining);
    cairo_region_subtract(copy, keptChanged);
    cairo_region_subtract(copy, changed);
    for (std::size_t i = keep; i < pieces.size() && !cairo_region_is_empty(copy); ++i) {
        const Box& b = pieces[i].box;
        if (emptyBox(b)) continue;
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        cairo_region_subtract_rectangle(copy, &r);
    }
    if (cairo_region_is_empty(copy)) return copy;
    cairo_surface_flush(target);
    cairo_t* kc = cairo_create(kept);
    for (int i = 0; i < cairo_region_num_rectangles(copy); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(copy, i, &r);
        cairo_rectangle(kc, r.x, r.y, r.width, r.height);
    }
    cairo_clip(kc);
    cairo_set_operator(kc, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(kc, target, 0, 0);
    cairo_paint(kc);
    cairo_destroy(kc);
    return copy;
}

std::size_t Renderer::restoreBeneath(cairo_t* cr, const std::vector<Piece>& pieces, std::size_t dim,
                                     std::size_t keep, const cairo_region_t* changed, const cairo_region_t* hidden,
                                     bool whole, int width, int height) const {
    Impl::Beneath& kept = _impl->beneath;
    cairo_surface_t* target = cairo_get_target(cr);
    if (!kept.surface || kept.dim != pieces[dim].object || !plainImage(kept.surface.get(), width, height) ||
        !plainImage(target, width, height))
        return 0;
    // What moved beneath the dim (a lobby's own animation) is brought up to date in the kept frame
    // first, the way drawChanges() does it on the target.
    cairo_region_t* damage = cairo_region_create();
    auto addBox = [&](const Box& b) {
        if (emptyBox(b)) return;
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        cairo_region_union_rectangle(damage, &r);
    };
    const std::uint32_t stamp = ++kept.stamp;
    // Pieces it takes in now are painted over what it holds; what it gives back is painted anew
    // from what lies under, as is what changed among what it holds.
    const std::size_t held = std::min(kept.count, keep);
    cairo_region_t* added = cairo_region_create();
    for (std::size_t i = 0; i < keep; ++i) {
        const Piece& p = pieces[i];
        auto [it, fresh] = kept.shown.try_emplace(p.object);
        Impl::Shown& was = it->second;
        if (i >= held && fresh) {
            if (!emptyBox(p.box)) {
                const cairo_rectangle_int_t r{p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0};
                cairo_region_union_rectangle(added, &r);
            }
        } else if (fresh || was.hash != p.hash || i >= held) {
            addBox(p.box);
            if (!fresh) addBox(was.box);
        }
        was = {p.hash, p.box, stamp};
    }
    kept.count = keep;
    for (auto it = kept.shown.begin(); it != kept.shown.end();) {
        if (it->second.stamp != stamp) {
            addBox(it->second.box);
            it = kept.shown.erase(it);
        } else {
            ++it;
        }
    }
    if (cairo_region_num_rectangles(damage) > 0) repaintInto(kept.surface.get(), pieces, held, damage, width, height);
    if (held < keep) {
        cairo_region_t* copied =
            joinFromTarget(kept.surface.get(), target, pieces, keep, added, damage, changed, width, height);
        cairo_region_union(added, damage);
        cairo_region_subtract(added, copied);
        cairo_region_destroy(copied);
        cairo_t* kc = cairo_create(kept.surface.get());
        for (int i = 0; i < cairo_region_num_rectangles(added); ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(added, i, &r);
            cairo_rectangle(kc, r.x, r.y, r.width, r.height);
        }
        cairo_clip(kc);
        for (std::size_t i = held; i < keep; ++i) {
            const Piece& p = pieces[i];
            const cairo_rectangle_int_t r{p.box.x0, p.box.y0, p.box.x1 - p.box.x0, p.box.y1 - p.box.y0};
            if (cairo_region_contains_rectangle(added, &r) != CAIRO_REGION_OVERLAP_OUT) paint(kc, p);
        }
        cairo_destroy(kc);
    }
    cairo_surface_flush(kept.surface.get());
    cairo_region_destroy(added);
    cairo_region_destroy(damage);
    ++_impl->keptBeneath;
    if (whole && keep == dim &&
        cairo_image_surface_get_stride(target) == cairo_image_surface_get_stride(kept.surface.get())) {
        const Piece& d = pieces[dim];
        const Color c = static_cast<const Image&>(*d.object).color();
        const double a = c.a * d.alpha;
        FadeBlend fade;
        fade.beneath = cairo_image_surface_get_data(kept.surface.get());
        fade.beneathStride = cairo_image_surface_get_stride(kept.surface.get());
        fade.dim =
            cairoByte(a) << 24 | cairoByte(c.r * a) << 16 | cairoByte(c.g * a) << 8 | cairoByte(c.b * a);
        std::size_t next = dim + 1;
        if (next < pieces.size() && pieces[next].kind == Piece::Kind::GROUP) {
            const Piece& g = pieces[next++];
            fade.picture = cairo_image_surface_get_data(g.raster);
            fade.pictureStride = cairo_image_surface_get_stride(g.raster);
            fade.pictureX = g.box.x0;
            fade.pictureY = g.box.y0;
            fade.pictureWidth = cairo_image_surface_get_width(g.raster);
            fade.pictureHeight = cairo_image_surface_get_height(g.raster);
            fade.pictureAlpha = cairoByte(g.alpha);
        }
        cairo_surface_flush(target);
        // Three full-window frames of memory a fade frame (2.7 M pixels at 2208x1242): two cores read
        // and write them faster than one.
        std::uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        paintRowsInBands(0, height, [&](int from, int to) { blendFade(fade, data, stride, width, from, to); });
        cairo_surface_mark_dirty(target);
        return next;
    }
    // Under the clip of what changed on the target, as the pieces beneath would have painted it.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (!cairo_region_is_empty(hidden)) {
        cairo_region_t* shows = cairo_region_copy(changed);
        cairo_region_subtract(shows, hidden);
        cairo_new_path(cr);
        for (int i = 0; i < cairo_region_num_rectangles(shows); ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(shows, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_region_destroy(shows);
        cairo_clip(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, kept.surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return keep;
}

bool Renderer::extendIntoLetterbox(cairo_t* cr, const Fit& f, int width, int height) const {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(target) < width ||
        cairo_image_surface_get_height(target) < height)
        return false;
    const int left = std::clamp(static_cast<int>(std::ceil(f.offsetX)), 0, width);
    const int right = std::clamp(static_cast<int>(std::floor(f.offsetX + _options.referenceSize.x * f.scale)), left, width);
    const int top = std::clamp(static_cast<int>(std::ceil(f.offsetY)), 0, height);
    const int bottom = std::clamp(static_cast<int>(std::floor(f.offsetY + _options.referenceSize.y * f.scale)), top, height);
    if ((left == 0 && right == width && top == 0 && bottom == height) || right - left < 1 || bottom - top < 1) return false;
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
    return true;
}

std::uint64_t Renderer::fingerprint(const World& world, int width, int height) const {
    Hasher hash;
    hash.add(width);
    hash.add(height);
    for (Object* o : DrawOrder::collect(world)) {
        const float alpha = effectiveAlpha(o);
        if (alpha <= 0.001f) continue;
        if (!hash.drawable(*o)) continue;
        hash.add(o);
        hash.add(alpha);
        hash.frame(*o);
    }
    return hash.h;
}

namespace {

void collectPictures(const Object* o, std::vector<const Object*>& out) {
    if (o == nullptr || o->isDestroyed()) return;
    if (o->isKind(OBJECT_KIND_IMAGE) || o->isKind(OBJECT_KIND_LABEL)) out.push_back(o);
    for (std::size_t i = 0; i < o->childCount(); ++i) collectPictures(o->child(i), out);
}

// The same as handles, for a list looked at over the next frames: what is destroyed meanwhile reads null.
void collectPictures(Object* o, std::vector<Ref<Object>>& out) {
    if (o == nullptr || o->isDestroyed()) return;
    if (o->isKind(OBJECT_KIND_IMAGE) || o->isKind(OBJECT_KIND_LABEL)) out.push_back(o->ref());
    for (std::size_t i = 0; i < o->childCount(); ++i) collectPictures(o->child(i), out);
}

}  // namespace

bool Renderer::warm(const World& world, int width, int height, double budgetMs) const {
    // Inactive screens too: their art is what a first tap on them would otherwise wait for.
    std::vector<const Object*> objects;
    collectPictures(world.persistentRoot(), objects);
    collectPictures(world.sceneRoot(), objects);
    return warmObjects(objects, width, height, budgetMs);
}

bool Renderer::warmPart(const World& world, int width, int height, std::uint32_t parts) const {
    std::vector<Ref<Object>>& queue = _impl->warmQueue;
    std::size_t& next = _impl->warmNext;
    if (next >= queue.size()) {
        // A new round over the world: the walk itself is a tenth of what planning all of it costs.
        queue.clear();
        next = 0;
        collectPictures(world.persistentRoot(), queue);
        collectPictures(world.sceneRoot(), queue);
        if (queue.empty()) return true;
    }
    const std::size_t share =
        (queue.size() + std::max<std::uint32_t>(1, parts) - 1) / std::max<std::uint32_t>(1, parts);
    std::vector<const Object*>& objects = _impl->warmObjectsScratch;
    objects.clear();
    for (const std::size_t end = std::min(queue.size(), next + share); next < end; ++next) {
        if (const Object* o = queue[next].get()) objects.push_back(o);
    }
    if (next >= queue.size()) queue.clear();
    return warmObjects(objects, width, height, 1e12);
}

bool Renderer::warm(const Object& root, int width, int height, double budgetMs) const {
    std::vector<const Object*> objects;
    collectPictures(&root, objects);
    return warmObjects(objects, width, height, budgetMs);
}

void Renderer::planObjects(const std::vector<const Object*>& objects, int width, int height, RasterPlan& out,
                           bool hiddenOnly) const {
    const DrawContext dc{fit(width, height), _options.referenceSize.y};
    // Warming asks again only for what is neither cached nor made ahead once before: most of a
    // world's art is, and copying all of it into the plan every half second made a slow frame.
    auto madeOnce = [this](const std::string& key) {
        return _impl->index.count(key) != 0 ||
               (_impl->worker && _impl->warmed.count(std::hash<std::string>{}(key)) != 0);
    };
    for (const Object* o : objects) {
        // An object whose size is in motion would ask for a raster it never settles at; one on
        // screen has what it shows made as it is drawn (ahead, it would only chase its movements).
        if (_impl->scaleMoving(o) || (hiddenOnly && _impl->shown.count(o) != 0)) continue;
        double w = 0, h = 0, deviceScale = 1;
        cairo_matrix_t m;
        if (const auto* img = asImage(o)) {
            const std::string& file = artFile(img->sprite());
            if (file.empty() || img->color().a <= 0.001f || !_impl->isReadable(file) ||
                !rectMatrix(dc, *img, w, h, deviceScale, m))
                continue;
            ArtRequest& request = _impl->artScratch;
            fillArtRequest(request, *img, file, w, h, deviceScale);
            const std::string& key = artKey(*img, request);
            if (hiddenOnly && madeOnce(key)) continue;
            const std::size_t bytes = static_cast<std::size_t>(request.width) * request.height * 4;
            out.items.push_back({key, request, bytes});
        } else if (const auto* label = asLabel(o)) {
            // Text is only made ahead where it costs this thread nothing.
            if (!_impl->worker || label->text().empty() || label->color().a <= 0.001f ||
                !rectMatrix(dc, *label, w, h, deviceScale, m))
                continue;
            double phaseX = 0, phaseY = 0;
            if (std::fabs(m.xy) < 1e-6 && std::fabs(m.yx) < 1e-6 && m.xx > 0 && m.yy > 0) {
                phaseX = std::round((m.x0 - std::floor(m.x0)) * 8) / 8;
                phaseY = std::round((m.y0 - std::floor(m.y0)) * 8) / 8;
            }
            TextRequest& request = _impl->textScratch;
            fillTextRequest(request, *label, w, h, deviceScale, phaseX, phaseY);
            const std::string& key = textKey(*label, request);
            if (hiddenOnly && madeOnce(key)) continue;
            const std::size_t bytes = static_cast<std::size_t>(w * deviceScale * h * deviceScale);
            out.items.push_back({key, request, bytes});
        }
    }
}

RasterPlan Renderer::plan(const Object& root, int width, int height) const {
    std::vector<const Object*> objects;
    collectPictures(&root, objects);
    RasterPlan out;
    _impl->sizeFor(width, height);
    planObjects(objects, width, height, out, false);
    return out;
}

void Renderer::prefetch(const RasterPlan& plan) const {
    // A popup about to open fades in over a kept frame: its pages are made meanwhile.
    _impl->requestFadeFrames();
    RasterWorker* worker = _impl->worker.get();
    if (worker == nullptr) return;
    _impl->adoptFinished();
    // In the plan's own order: a popup's panel before its buttons.
    for (const RasterPlan::Item& item : plan.items) {
        if (_impl->index.count(item.key) != 0) continue;
        std::visit([&](const auto& request) { worker->request(item.key, request, true); }, item.request);
    }
}

bool Renderer::warmObjects(const std::vector<const Object*>& objects, int width, int height, double budgetMs) const {
    const auto start = std::chrono::steady_clock::now();
    _impl->sizeFor(width, height);
    RasterWorker* worker = _impl->worker.get();
    if (worker != nullptr) _impl->adoptFinished();
    RasterPlan& wanted = _impl->warmPlanScratch;
    wanted.items.clear();
    planObjects(objects, width, height, wanted, true);
    if (wanted.items.empty()) return true;
    // Art only fits the cache up to its bound; past that, warming would push out what is on screen.
    // Rasters not drawn for a few seconds (a screen left behind) may give way to it.
    std::size_t budget = _impl->restingBytes() + _impl->staleBytes();
    const std::size_t used = _impl->bytes + (worker != nullptr ? worker->bytesInFlight() : 0);
    budget = budget > used ? budget - used : 0;
    if (_impl->warmed.size() > 50000) _impl->warmed.clear();
    for (RasterPlan::Item& item : wanted.items) {
        // Each key is made ahead once: one that gave way later is made again only when it is drawn,
        // so a full cache does not keep the worker busy.
        const std::uint64_t hash = std::hash<std::string>{}(item.key);
        if (_impl->index.count(item.key) != 0 || (worker != nullptr && _impl->warmed.count(hash) != 0)) continue;
        if (item.bytes > budget) break;
        budget -= item.bytes;
        if (worker != nullptr) _impl->warmed.insert(hash);
        if (worker != nullptr) {
            std::visit([&](auto& request) { worker->request(item.key, std::move(request), false); }, item.request);
            continue;
        }
        const auto& art = std::get<ArtRequest>(item.request);
        RsvgHandle* svg = _impl->svg(art.file);
        if (svg == nullptr) continue;
        _impl->putArt(item.key, rasterizeArt(svg, art));
        if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() > budgetMs)
            return false;
    }
    return true;
}

bool Renderer::warmAs(const Image& like, const std::string& sprite, Color color, int width, int height) const {
    const std::string& file = artFile(sprite);
    const DrawContext dc{fit(width, height), _options.referenceSize.y};
    _impl->sizeFor(width, height);
    double w = 0, h = 0, deviceScale = 1;
    cairo_matrix_t m;
    if (file.empty() || !_impl->isReadable(file) || !rectMatrix(dc, like, w, h, deviceScale, m)) return true;
    ArtRequest request = artRequest(like, file, w, h, deviceScale);
    request.tint = Color{color.r, color.g, color.b, 1};
    const std::string key = request.key();
    if (_impl->index.count(key) != 0) return true;
    const std::size_t bytes = static_cast<std::size_t>(request.width) * request.height * 4;
    RasterWorker* worker = _impl->worker.get();
    // A backdrop a tap away (the last room played) may use the whole bound, not only the part kept
    // for art made in case: refused, its first frame rasterised it on this thread (140 ms at 2208).
    if (_impl->bytes + (worker != nullptr ? worker->bytesInFlight() : 0) + bytes >
        _impl->capacity + _impl->staleBytes())
        return false;
    if (worker != nullptr) {
        worker->request(key, request, false);
        return true;
    }
    RsvgHandle* svg = _impl->svg(file);
    if (svg == nullptr) return true;
    _impl->putArt(key, rasterizeArt(svg, request));
    return true;
}

bool Renderer::awaitingRasters() const {
    return _impl->awaiting;
}

double Renderer::movingRasterScale(double deviceScale) {
    return std::exp2(std::ceil(std::log2(deviceScale) * 2) / 2);
}

bool Renderer::prefetching() const {
    return _impl->worker && _impl->worker->urgentInFlight();
}

std::size_t Renderer::rastersInFlight() const {
    return _impl->worker ? _impl->worker->inFlight() : 0;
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
