#include "screenshot/TextInk.h"

#include "engine/World.h"
#include "engine/host/Renderer.h"
#include "engine/widgets/Label.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

namespace textink {

namespace {

// Room around the copy for glyphs that spill out of its box.
constexpr int kMargin = 200;

// A lone copy of `label` (same box and type), centred on an empty canvas, and the ink it leaves,
// relative to the copy's rect (x right, y up from its lower-left corner).
Box inkOfCopy(const engine::Label& label, engine::Vec2 size) {
    engine::World world;
    auto* copy = world.instantiate<engine::Label>("copy");
    copy->setSize(size.x, size.y);
    copy->setFont(label.font());
    copy->setFontSize(label.fontSize());
    copy->setBold(label.bold());
    copy->setWrap(label.wrap());
    copy->setRichText(label.richText());
    copy->setAlignment(label.alignment());
    copy->setColor({1, 1, 1, 1});
    copy->setText(label.text());
    // The game's canvas (the world's origin is its middle); only the part around the copy is read.
    constexpr int width = 2208, height = 1242;
    static const engine::Renderer renderer(engine::Renderer::Options{});
    const int x0 = std::max(0, static_cast<int>(width / 2 - size.x / 2) - kMargin);
    const int x1 = std::min(width, static_cast<int>(width / 2 + size.x / 2) + kMargin);
    const int y0 = std::max(0, static_cast<int>(height / 2 - size.y / 2) - kMargin);
    const int y1 = std::min(height, static_cast<int>(height / 2 + size.y / 2) + kMargin);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    renderer.draw(world, cr, width, height);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = x0; x < x1; ++x) {
            // Red channel: the background is near black, the text white.
            if (((row[x] >> 16) & 0xff) > 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    cairo_surface_destroy(surface);
    if (bottom < 0) return {0, 0, -1, -1};
    // Pixels (y down) to the copy's rect: the canvas centre is the copy's centre.
    const float boxLeft = width / 2.0f - size.x / 2, boxTop = height / 2.0f - size.y / 2;
    return {static_cast<float>(left) - boxLeft, size.y - (static_cast<float>(bottom + 1) - boxTop),
            static_cast<float>(right + 1) - boxLeft, size.y - (static_cast<float>(top) - boxTop)};
}

}  // namespace

Box boxIn(const engine::Object& frame, const engine::Object& object) {
    const engine::Vec2 min = object.rectMin(), size = object.rectSize();
    const engine::Affine toWorld = object.localToWorld();
    engine::Vec2 a{}, b{};
    frame.worldToLocal(toWorld.apply(min), a);
    frame.worldToLocal(toWorld.apply({min.x + size.x, min.y + size.y}), b);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Box inkIn(const engine::Object& frame, const engine::Label& label) {
    const Box rect = boxIn(frame, label);
    const Box ink = inkOfCopy(label, label.rectSize());
    if (ink.empty()) return ink;
    return {rect.left + ink.left, rect.bottom + ink.bottom, rect.left + ink.right, rect.bottom + ink.top};
}

bool drawnWhole(const engine::Label& label) {
    if (label.wrap()) return true;
    // Laid out with room to spare, the text's natural width shows whether the real box shortens it.
    const Box natural = inkOfCopy(label, {2000, label.rectSize().y});
    return natural.empty() || natural.right - natural.left <= label.rectSize().x + 1;
}

}  // namespace textink
