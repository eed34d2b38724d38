#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;
typedef struct _RsvgHandle RsvgHandle;

namespace engine {

struct ArtRequest;
class CachedLayer;
struct DrawContext;
struct RasterPlan;
struct TextRequest;
class Image;
class Label;
class Object;
class World;

// Draws a World with Cairo (shapes, images), Pango (text) and librsvg (SVG art). The reference canvas
// (2208×1242, y up) is scaled to fit the target and letterboxed. Drawing never changes the world;
// rasterised art and text are cached by (content, pixel size, colour), which is not observable state.
class Renderer {
public:
    struct Options {
        Vec2 referenceSize{2208, 1242};
        Color background{0.03f, 0.04f, 0.08f, 1};
        Color letterbox{0, 0, 0, 1};
        // Turns a sprite path such as "art/keno/ball.svg" into a file name; empty: drawn as a flat colour.
        std::function<std::string(const std::string& sprite)> resolveArt;
        std::string fontFamily = "DejaVu Sans";
        // Rasterised art and text kept for reuse, in bytes of pixels; the least recently drawn give way.
        // 0: six full frames of the target drawn to. Warming fills three quarters of it, and what was
        // not drawn for twenty seconds gives way above that too: the rest is room for a busy screen.
        std::size_t rasterCacheBytes = 0;
        // Art and text are made ahead on a thread of their own (warm(), and pieces too faint to miss
        // for a frame, such as the first frames of a fade-in); off: everything is made as it is drawn.
        // draw() and writePng() never leave a piece out either way.
        bool rasterWorker = false;
    };

    explicit Renderer(Options options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw(const World& world, cairo_t* cr, int width, int height) const;

    // A rectangle of target pixels, [x0, x1) × [y0, y1).
    struct Box {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
    };
    // Brings a target that holds the frame this renderer drew last into it (same size) up to date by
    // redrawing only the pixels that differ, and returns the rectangles it redrew (empty: the frame
    // did not change). An animation that moves a few pixels costs a few pixels. The first call, a new
    // size or forgetFrame() redraws the whole target.
    std::vector<Box> drawChanges(const World& world, cairo_t* cr, int width, int height) const;
    // The next drawChanges() redraws everything: for a target that lost or never held the last frame.
    void forgetFrame() const;
    // Until a frame has every raster it shows, drawChanges() paints only the background and has the
    // worker make the missing ones, instead of making them while the game waits (for at most half
    // a second of frames): a window's first screen comes up whole, and the game's first frames run
    // meanwhile. Without the worker it changes nothing.
    void holdUntilWhole() const;
    // Renders one frame into a PNG file; false (and a log line) when it cannot be written.
    bool writePng(const World& world, const std::string& path, int width, int height) const;

    // Where the reference canvas lands inside a target of that size: scale and offset in pixels.
    struct Fit {
        float scale = 1;
        float offsetX = 0;
        float offsetY = 0;
    };
    Fit fit(int width, int height) const;
    // Target pixel → canvas point (y up), for pointer input.
    Vec2 toCanvas(const Fit& f, float px, float py) const;

    std::size_t cachedRasters() const;
    std::size_t cachedRasterBytes() const;
    // How often a CachedLayer's picture was drawn anew (it is not while only the layer moves).
    std::size_t layerRedraws() const;
    // How often drawChanges() drew a fading group's picture anew (it is not while only its alpha moves).
    std::size_t groupRedraws() const;
    // How often drawChanges() brought back the kept frame beneath a full-window dim instead of
    // repainting everything under it.
    std::size_t framesKeptBeneath() const;
    // The full-window frames a fade works in are held, made ahead or on the way.
    bool holdsFadeFrames() const;

    // A hash of everything draw() reads for a target of that size: equal fingerprints draw equal
    // frames, so a window can skip drawing a frame in which nothing changed.
    std::uint64_t fingerprint(const World& world, int width, int height) const;
    // Rasterises every piece of art the active scene shows at that target size without drawing a
    // frame, so that a screen's first frame does not pay for it.
    // With a budget it stops once that many milliseconds are spent, to go on in the next frame: true
    // when everything is rasterised (or the cache is full).
    // With the worker, art and text are queued on it instead and this thread only looks them up.
    // The first call also makes the frames a popup's fade works in, for that target size.
    bool warm(const World& world, int width, int height, double budgetMs = 1e12) const;
    // The same spread over calls: each looks at the next `parts`-th of the pictures the world held
    // when the round began, so that `parts` calls in a row warm what one warm() does and each frame
    // pays a small share of it.
    bool warmPart(const World& world, int width, int height, std::uint32_t parts) const;
    // The same for one tree, which need not be in a world: a screen built ahead to learn what it shows.
    bool warm(const Object& root, int width, int height, double budgetMs = 1e12) const;
    // The art `like` would show with that sprite and colour (a backdrop a screen is about to switch
    // to): queued on the worker, or made at once without one. False when it does not fit the cache.
    bool warmAs(const Image& like, const std::string& sprite, Color color, int width, int height) const;
    // What a tree would show at that target size (art, and text with the worker), to be asked for
    // later with prefetch() when the screen is about to show.
    RasterPlan plan(const Object& root, int width, int height) const;
    // Queues the plan's rasters not made yet on the worker, ahead of everything made only in case.
    void prefetch(const RasterPlan& plan) const;
    // The last frame drawn left out a piece (too faint to miss) until the worker has its raster.
    bool awaitingRasters() const;
    // Rasters queued on the worker, being made or waiting to join the cache.
    std::size_t rastersInFlight() const;
    // The worker is still making what prefetch() (or a faint piece) asked for.
    bool prefetching() const;
    // While an object's scale moves, its art is made at this pixel scale (a step of a fixed grid, so
    // that a bounce does not make a raster per frame) instead of the one it is drawn at.
    static double movingRasterScale(double deviceScale);

private:
    struct TextRaster {
        cairo_surface_t* surface = nullptr;
        // Top-left pixel of the raster relative to the label frame's origin in device pixels (with
        // the sub-pixel phase it was drawn for), and its pixels per canvas unit.
        int pixelX = 0;
        int pixelY = 0;
        double scale = 1;
        // Only coverage, painted as a mask of the label's colour, so that a colour tween reuses one
        // raster; text with colour tags of its own is drawn in its colours instead.
        bool mask = false;
    };
    // With `mayDefer` and the worker, a raster not made yet is queued and nothing is returned.
    TextRaster textRaster(const Label& label, double w, double h, double deviceScale, double phaseX,
                          double phaseY, bool mayDefer) const;
    static TextRequest textRequest(const Label& label, double w, double h, double deviceScale, double phaseX,
                                   double phaseY);
    static ArtRequest artRequest(const Image& img, const std::string& file, double w, double h, double deviceScale);
    static void fillArtRequest(ArtRequest& r, const Image& img, const std::string& file, double w, double h,
                               double deviceScale);
    static void fillTextRequest(TextRequest& r, const Label& label, double w, double h, double deviceScale,
                                double phaseX, double phaseY);
    // The cache key of what `o` shows with that request, kept with the object and formatted anew only
    // when the request changes (text, size, colour, scale, phase, ...).
    const std::string& artKey(const Object& o, const ArtRequest& request) const;
    // A label whose number moved from `before` to what `now` shows asks the worker for the value
    // after, at the same pace (a win counting up), so that it is made by the time it shows.
    void predictRollingText(const std::string& before, const TextRequest& now) const;
    const std::string& textKey(const Object& o, const TextRequest& request) const;
    bool warmObjects(const std::vector<const Object*>& objects, int width, int height, double budgetMs) const;
    void planObjects(const std::vector<const Object*>& objects, int width, int height, RasterPlan& out,
                     bool hiddenOnly) const;
    const std::string& artFile(const std::string& sprite) const;
    cairo_surface_t* imageRaster(const Image& img, const std::string& file, double w, double h,
                                 double deviceScale, bool mayDefer) const;
    // False when the picture fills the target and there are no bars.
    bool extendIntoLetterbox(cairo_t* cr, const Fit& f, int width, int height) const;
    // One object as it will be painted this frame: where, with which raster, and a hash of all of it.
    struct Piece;
    // With `mayDefer` (the window's frames), a fading group may also be painted from one picture and
    // a popup fading in waits for its rasters.
    void prepare(const World& world, int width, int height, std::vector<Piece>& out, bool mayDefer = false) const;
    enum class GroupDraw { PIECES, PICTURE, WAIT };
    // A group fading as a whole (its alpha moves, nothing inside does) as one piece painted from its
    // picture; PIECES: draw objects[from, to) as pieces of their own; WAIT: leave them out this frame,
    // their rasters are on the way.
    GroupDraw prepareGroup(const DrawContext& dc, const Object& group, const std::vector<Object*>& order,
                           std::size_t from, std::size_t to, float alpha, int width, int height,
                           std::uint64_t worldFrame, Piece& p) const;
    // A picture this large is made in the full-window frames a fade works in; a smaller one has its
    // own pixels, so that a small group at half alpha does not hold those frames.
    static bool needsFadeFrames(const Box& box, int width, int height);
    // A group whose rect covers that much of the target (a popup's), worth making those frames for.
    bool fadesMuch(const DrawContext& dc, const Object& group, int width, int height) const;
    // Some object of order[from, to) has a tween under way: it looks different next frame.
    bool movesInside(const std::vector<Object*>& order, std::size_t from, std::size_t to) const;
    // A full-window flat piece of the frame (a popup's dim behind it): its index, or `pieces.size()`.
    std::size_t windowDim(const std::vector<Piece>& pieces, int width, int height) const;
    // The target's pixels as the pieces under a window dim left them, kept while that dim is up so
    // that its frames repaint only the dim, what is above it and what changed beneath it. Taken from
    // the target before this frame paints, with `notBeneath` (what the target shows over them)
    // painted anew from the pieces beneath.
    // Repaints the background and the first `upTo` pieces into a kept frame, inside `region` only.
    void repaintInto(cairo_surface_t* surface, const std::vector<Piece>& pieces, std::size_t upTo,
                     const cairo_region_t* region, int width, int height) const;
    // Pieces joining the kept frame (`joining`, where none was kept before) that have held still
    // are on the target already, as it showed them last: their pixels are copied from it wherever
    // nothing above them lies and nothing changed this frame, instead of being painted again.
    // Returns the region copied (the caller owns it).
    cairo_region_t* joinFromTarget(cairo_surface_t* kept, cairo_surface_t* target,
                                   const std::vector<Piece>& pieces, std::size_t keep,
                                   const cairo_region_t* joining, const cairo_region_t* keptChanged,
                                   const cairo_region_t* changed, int width, int height) const;
    void keepBeneath(cairo_t* cr, const std::vector<Piece>& pieces, std::size_t dim,
                     const cairo_region_t* notBeneath, int width, int height) const;
    // How many pieces from the first the kept frame may hold: those beneath the dim, and the dim and
    // the pieces on it that have held still for a few frames, up to the first that has not.
    std::size_t settledAbove(const std::vector<Piece>& pieces, std::size_t dim, std::uint32_t stamp) const;
    // The index of the first piece left to paint once the kept frame, holding pieces [0, keep), is
    // back (0: it is not); over the whole target with only what lies beneath the dim held, the dim
    // and a group's picture above it come with it in one pass.
    // `changed`: the target's damage; `hidden`: what opaque pieces above the kept ones cover, which
    // is not copied back.
    std::size_t restoreBeneath(cairo_t* cr, const std::vector<Piece>& pieces, std::size_t dim, std::size_t keep,
                               const cairo_region_t* changed, const cairo_region_t* hidden, bool whole, int width,
                               int height) const;
    // One object in the frame of `dc`, clipped to [0, width) × [0, height); false when it draws nothing.
    bool preparePiece(const DrawContext& dc, Object* o, float alpha, int width, int height, std::uint64_t worldFrame,
                      bool mayDefer, Piece& p) const;
    bool clipToMask(const DrawContext& dc, const Object& o, int width, int height, Piece& p) const;
    // A piece whose raster of the moment (`key`, not made yet) is a size it only passes through, or
    // the size it has just come to rest at: drawn from another raster of its look, if one is cached
    // (its last drawn one, or one made ahead at another size). NONE: none is, and the piece waits or
    // is made here as before; WAITING: the worker makes `key` meanwhile; ENOUGH: a larger one serves
    // while the piece moves, and nothing is made for it; HOLD: a large piece of a popup still waiting
    // for its art, shrinking towards a size that is made, waits for it and asks for nothing.
    enum class StandIn { NONE, WAITING, ENOUGH, HOLD };
    StandIn standInArt(const Image& img, const std::string& key, const ArtRequest& request, Piece& p) const;
    StandIn standInText(const Label& label, const std::string& key, const TextRequest& request,
                        Piece& p) const;
    // A cached layer and the objects order[from, to) inside it, as one piece painted from its picture
    // (drawn anew only when what is inside changed); false: draw those objects as pieces of their own.
    bool prepareLayer(const DrawContext& dc, const CachedLayer& layer, const std::vector<Object*>& order,
                      std::size_t from, std::size_t to, float alpha, int width, int height, std::uint64_t worldFrame,
                      Piece& p) const;
    // The topmost object whose opaque art covers the whole target: nothing under it shows (0: none).
    std::size_t firstUncovered(const std::vector<Object*>& objects, int width, int height) const;
    void paint(cairo_t* cr, const Piece& piece) const;
    // A turned piece holding still, from its copy turned once (made now when it has none); false: not so.
    bool paintTurnedCopy(cairo_t* cr, const Piece& piece, float alpha) const;
    // The letterbox and background, or the first piece when it hides both; returns how many pieces
    // that painted (0 or 1).
    std::size_t paintBackground(cairo_t* cr, const Fit& f, const std::vector<Piece>& pieces, int width,
                                int height) const;
    void paintBackground(cairo_t* cr, const Fit& f) const;
    bool coversTarget(const Piece& p, int width, int height) const;
    // A particle piece that changed adds the boxes of its particles now and as last shown; false
    // (nothing added) where its common box is to be redrawn instead.
    bool addParticleChanges(const Piece& p, bool fresh, int width, int height,
                            const std::function<void(const Box&)>& addBox) const;

    struct Impl;
    std::unique_ptr<Impl> _impl;
    Options _options;
};

}  // namespace engine
