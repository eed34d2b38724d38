#pragma once

#include "engine/Math.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace engine {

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
    };

    explicit Renderer(Options options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw(const World& world, cairo_t* cr, int width, int height) const;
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

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Options _options;
};

}  // namespace engine
