#pragma once

#include "engine/Math.h"
#include "engine/widgets/Alignment.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;
typedef struct _RsvgHandle RsvgHandle;

namespace engine {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const;
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Everything that decides the pixels of one piece of SVG art, so that it can be rasterised away from
// the object that shows it (ahead of time, on another thread) and come out the same.
struct ArtRequest {
    std::string file;
    int width = 1;
    int height = 1;
    // Opacity is not part of it: a fade reuses one raster.
    Color tint{1, 1, 1, 1};
    bool greyscale = false;
    bool preserveAspect = false;

    std::string key() const;
    friend bool operator==(const ArtRequest&, const ArtRequest&) = default;
};

struct ArtRaster {
    Surface surface;
    // Fully transparent art (an invisible hit area) keeps a one-pixel raster that is never painted.
    bool blank = false;
    // Large art without a single transparent pixel (a full-screen backdrop).
    bool opaque = false;
};

// Renders through `svg`, which no other thread may use meanwhile.
ArtRaster rasterizeArt(RsvgHandle* svg, const ArtRequest& request);

// The same for a label's text, laid out in canvas units under a pure scale.
struct TextRequest {
    std::string text;
    std::string font;
    float fontSize = 36;
    bool bold = false;
    bool wrap = true;
    bool richText = true;
    Alignment alignment = Alignment::MIDDLE_CENTER;
    // The label's rect in canvas units, the pixels per unit and the sub-pixel phase it is drawn at.
    double width = 0;
    double height = 0;
    double scale = 1;
    double phaseX = 0;
    double phaseY = 0;
    // Plain text keeps only coverage and is painted in the label's colour; else drawn in `color`.
    bool mask = true;
    Color color{1, 1, 1, 1};
    bool gradient = false;
    Color gradientTop{1, 1, 1, 1};
    Color gradientBottom{1, 1, 1, 1};

    std::string key() const;
    friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

struct TextPixels {
    Surface surface;
    // Top-left pixel of the raster relative to the label frame's origin in device pixels.
    int pixelX = 0;
    int pixelY = 0;
};

// The rasters a screen needs at one target size, to ask for them when it is about to show.
struct RasterPlan {
    struct Item {
        std::string key;
        std::variant<ArtRequest, TextRequest> request;
        std::size_t bytes = 0;
    };
    std::vector<Item> items;
};

// `context` belongs to the calling thread; `fallbackFont` is used when the request names none.
TextPixels rasterizeText(PangoContext* context, const TextRequest& request, const std::string& fallbackFont);

// A text context of the calling thread: resolution 72, the font options an image surface gives
// its text. The caller unrefs it.
PangoContext* createTextContext();
// Sets the context's pure scale when it differs from `current` (which it then updates).
void setTextScale(PangoContext* context, double scale, double& current);

}  // namespace engine
