/*
 * Draws small worlds off screen through Renderer and checks the frames by reading single pixels
 * back, so no reference pictures are needed. Each test builds its own World and Renderer, sets up
 * widgets, draws into a cairo image surface and then samples colours or measures how far the light
 * text reaches. The letterbox test draws nothing and checks only the mapping between window and
 * canvas. Sizes matter throughout: at 2208 by 1242 one pixel is one canvas point, while smaller
 * frames scale the canvas down.
 */
#include "engine/World.h"
#include "engine/host/Renderer.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace engine;

namespace {
// Colour of one pixel of a rendered frame (y down, as in the PNG).
struct Pixel {
    int r, g, b;
};
// Reads a 32-bit pixel as a native-endian word, so the shifts hold on either byte order. Alpha is
// dropped, and the colours are premultiplied by it as cairo stores them. The caller must keep x
// and y inside the surface, since nothing is checked here.
Pixel pixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows are stepped by the stride, which cairo may make longer than width times 4.
    const auto p = *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}
}  // namespace

TEST(Renderer, DrawsImagesWhereTheyAreAndHonoursGroupsAndArt) {
    World world;
    auto* red = world.instantiate<Image>("red");
    red->setColor({1, 0, 0, 1});
    red->setSize(200, 100);
    red->setLocalPosition(-500, 300);  // left of centre, above it (y up)

    auto* group = world.instantiate<CanvasGroup>("faded");
    group->setAlpha(0);
    auto* hidden = group->addChild<Image>("hidden");
    hidden->setColor({0, 1, 0, 1});
    // Covers the whole canvas, so if the group's zero alpha were ignored, green could turn up at
    // the sampled background point too.
    hidden->setSize(2208, 1242);

    const auto dir = std::filesystem::temp_directory_path() / "keno-renderer-test";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the art is completely on disk
    // before anything draws it.
    std::ofstream(dir / "blue.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                       R"(<rect width="10" height="10" fill="#0000ff"/></svg>)";
    auto* art = world.instantiate<Image>("art", "blue.svg");
    art->setSize(100, 100);
    art->setLocalPosition(500, -300);

    Renderer::Options options;
    options.resolveArt = [dir](const std::string& sprite) { return (dir / sprite).string(); };
    Renderer renderer(options);

    // Half the reference size: 1104×621, so canvas (x, y) lands at (x/2, (1242 − y)/2).
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1104, 621);
    cairo_t* cr = cairo_create(surface);
    renderer.draw(world, cr, 1104, 621);
    cairo_destroy(cr);

    // Red sits at (-500, 300) from the centre, which is pixel (302, 160): y is subtracted because
    // canvas y points up and pixel y down.
    const Pixel onRed = pixelAt(surface, (1104 - 500) / 2, (621 - 300) / 2);
    EXPECT_GT(onRed.r, 200);
    EXPECT_LT(onRed.g, 40);
    const Pixel onBlue = pixelAt(surface, (1104 + 500) / 2, (621 + 300) / 2);
    EXPECT_GT(onBlue.b, 200);
    EXPECT_LT(onBlue.r, 40);
    const Pixel background = pixelAt(surface, 20, 20);
    EXPECT_LT(background.g, 40);  // the faded group's green never shows
    // Only the SVG counts: the red image has no art, and the hidden one has no art either and is
    // faded out.
    EXPECT_EQ(renderer.cachedRasters(), 1u);
    cairo_surface_destroy(surface);

    // The same frame again reuses the raster; a PNG comes out.
    const auto png = dir / "frame.png";
    EXPECT_TRUE(renderer.writePng(world, png.string(), 552, 311));
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    // The 100-point art was 50 pixels wide in the first frame and is 25 at a quarter scale, so the
    // first raster can't serve both.
    EXPECT_EQ(renderer.cachedRasters(), 2u);  // a new pixel size is a new raster
    // Removed last, because the second frame may need to read the SVG again at its new size.
    std::filesystem::remove_all(dir);
}

TEST(Renderer, LetterboxMapsWindowPixelsToCanvasPoints) {
    Renderer renderer(Renderer::Options{});
    // Width allows a scale of 1 and height about 1.61; the smaller wins, leaving 758 spare rows,
    // 379 on each side.
    const auto fit = renderer.fit(2208, 2000);  // taller window: bars above and below
    EXPECT_FLOAT_EQ(fit.scale, 1);
    EXPECT_FLOAT_EQ(fit.offsetY, (2000 - 1242) / 2.0f);
    // The first row below the top bar is the canvas's top edge, hence y = 1242 and not 0.
    const Vec2 p = renderer.toCanvas(fit, 100, fit.offsetY);
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 1242);
}

TEST(Renderer, LabelsWithMalformedTagsStillDraw) {
    World world;
    auto* label = world.instantiate<Label>("label");
    // Mixes well-formed nesting with a three-digit colour and an unknown, unclosed tag.
    label->setText("<b>Jackpot <color=#ff0>1,000</color></b> <wobble>");
    label->setSize(800, 200);
    Renderer renderer(Renderer::Options{});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 552, 311);
    cairo_t* cr = cairo_create(surface);
    renderer.draw(world, cr, 552, 311);
    // A cairo context keeps its first error, so one check after drawing covers the earlier calls;
    // it has to come before the context is destroyed.
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(Renderer, AWordWiderThanItsLabelShrinksInsteadOfBreaking) {
    World world;
    auto* label = world.instantiate<Label>("label");
    label->setSize(150, 300);
    label->setFontSize(60);
    label->setWrap(true);
    label->setColor({1, 1, 1, 1});
    label->setText("POWER\nPLAY");
    Renderer renderer(Renderer::Options{});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2208, 1242);
    cairo_t* cr = cairo_create(surface);
    renderer.draw(world, cr, 2208, 1242);
    cairo_destroy(cr);
    // Rows and columns with light text in them (the background is dark).
    int top = 1242, bottom = -1, left = 2208, right = -1;
    for (int y = 0; y < 1242; ++y) {
        for (int x = 0; x < 2208; ++x) {
            if (pixelAt(surface, x, y).r > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    cairo_surface_destroy(surface);
    // With no light pixel bottom stays -1 and top 1242, so a blank frame stops here instead of
    // passing the upper limits below.
    ASSERT_GE(bottom, top);
    EXPECT_LE(right - left + 1, 152) << "the text stays inside its 150-pixel label";
    // Two lines, not three ("POWE", "R", "PLAY"): well under three lines of the shrunk size.
    EXPECT_LT(bottom - top + 1, 130);
}

TEST(Renderer, AOneLineLabelTooLongForItsBoxShrinksRatherThanLosingItsEnd) {
    // The light ink's box of one line drawn in a 330 x 90 label at 54 bold.
    const auto inkOf = [](const std::string& text) {
        World world;
        auto* label = world.instantiate<Label>("label");
        label->setSize(330, 90);
        label->setFontSize(54);
        label->setBold(true);
        label->setWrap(false);
        label->setColor({1, 1, 1, 1});
        label->setText(text);
        Renderer renderer(Renderer::Options{});
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2208, 1242);
        cairo_t* cr = cairo_create(surface);
        renderer.draw(world, cr, 2208, 1242);
        cairo_destroy(cr);
        int top = 1242, bottom = -1, left = 2208, right = -1;
        for (int y = 0; y < 1242; ++y) {
            for (int x = 0; x < 2208; ++x) {
                if (pixelAt(surface, x, y).r > 128) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
            }
        }
        cairo_surface_destroy(surface);
        // Both edges are inclusive, hence the + 1. A blank frame would give -2208 by -1242, which
        // the checks on the long line turn down.
        return std::pair{right - left + 1, bottom - top + 1};
    };
    // Both texts are capitals at the same set size, so a difference in ink height comes from
    // shrinking and not from letters that hang below the line.
    const auto [fitsWidth, fitsHeight] = inkOf("GAME");
    const auto [longWidth, longHeight] = inkOf("MEGA BIG WIN");
    EXPECT_LE(fitsWidth, 330);
    EXPECT_LE(longWidth, 332) << "the long line stays inside its box";
    EXPECT_GT(longWidth, 250) << "and uses it";
    // Cut short with "…", the line would keep its full height; shrunk whole, it is lower.
    EXPECT_LT(longHeight, fitsHeight * 0.8);
}
