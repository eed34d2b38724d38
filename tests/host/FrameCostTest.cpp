// What keeps the window cheap: the raster cache's byte bound, the frame fingerprint that lets an
// unchanged frame go undrawn, redrawing only what changed, the letterbox, and the window placement
// the game remembers.
#include "engine/World.h"
#include "engine/host/AffineBlit.h"
#include "engine/host/FadeBlend.h"
#include "engine/host/FadeFrames.h"
#include "engine/host/Rasterize.h"
#include "engine/host/Renderer.h"
#include "engine/host/SdlHost.h"
#include "engine/widgets/CachedLayer.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

struct ArtDir {
    // One folder per test: CTest runs the tests of this file side by side.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("keno-frame-cost-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ArtDir() {
        std::filesystem::create_directories(path);
        std::ofstream(path / "tile.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                            R"(<rect width="10" height="10" fill="#3060c0"/></svg>)";
    }
    ~ArtDir() { std::filesystem::remove_all(path); }
    Renderer::Options options(std::size_t cacheBytes = 48u << 20) const {
        Renderer::Options o;
        o.rasterCacheBytes = cacheBytes;
        o.resolveArt = [dir = path](const std::string& sprite) { return (dir / sprite).string(); };
        return o;
    }
    // As the game's window has it: rasters made ahead on the worker.
    Renderer::Options withWorker(bool worker = true) const {
        Renderer::Options o = options();
        o.rasterWorker = worker;
        return o;
    }
};

void drawFrame(const Renderer& renderer, const World& world, int w, int h, cairo_surface_t** keep = nullptr) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    renderer.draw(world, cr, w, h);
    cairo_destroy(cr);
    if (keep != nullptr) *keep = surface;
    else cairo_surface_destroy(surface);
}

}  // namespace

TEST(RasterCache, StaysUnderItsByteBoundWhateverIsDrawn) {
    ArtDir art;
    constexpr std::size_t kBound = 1u << 20;
    Renderer renderer(art.options(kBound));
    World world;
    // Forty tiles of 200×200 pixels (160 KB each at the reference size) and forty texts: far more
    // than a megabyte in all.
    for (int i = 0; i < 40; ++i) {
        auto* tile = world.instantiate<Image>("tile" + std::to_string(i), "tile.svg");
        tile->setSize(200.0f + static_cast<float>(i), 200);
        tile->setLocalPosition(static_cast<float>(i * 20 - 400), 0);
        auto* text = world.instantiate<Label>("text" + std::to_string(i));
        text->setSize(600, 120);
        text->setFontSize(60);
        text->setText("Label number " + std::to_string(i));
    }
    drawFrame(renderer, world, 2208, 1242);
    EXPECT_LE(renderer.cachedRasterBytes(), kBound);
    EXPECT_LT(renderer.cachedRasters(), 80u);
    EXPECT_GT(renderer.cachedRasters(), 1u);

    // A single raster above the bound is kept (it is being drawn) and nothing else is.
    World big;
    auto* wall = big.instantiate<Image>("wall", "tile.svg");
    wall->setSize(2208, 1242);
    drawFrame(renderer, big, 2208, 1242);
    EXPECT_EQ(renderer.cachedRasters(), 1u);
}

TEST(RasterCache, SettlesBelowItsBoundOnceWhatItHoldsIsNoLongerDrawn) {
    ArtDir art;
    // A file that is no art: drawn as a flat colour every time, however long ago it was looked at.
    std::ofstream(art.path / "broken.svg") << "<svg";
    constexpr std::size_t kBound = 1u << 20;
    Renderer renderer(art.options(kBound));
    World world;
    // Six tiles of 200×200 pixels (160 KB each): under the bound, above three quarters of it.
    std::vector<Image*> tiles;
    for (int i = 0; i < 6; ++i) {
        tiles.push_back(world.instantiate<Image>("tile" + std::to_string(i), "tile.svg"));
        tiles.back()->setSize(200.0f + static_cast<float>(i), 200);
        tiles.back()->setLocalPosition(static_cast<float>(i * 250 - 800), 300);
    }
    auto* keeper = world.instantiate<Image>("keeper", "tile.svg");
    keeper->setSize(150, 150);
    keeper->setLocalPosition(0, -300);
    auto* broken = world.instantiate<Image>("broken", "broken.svg");
    broken->setSize(100, 100);
    broken->setColor({1, 0, 0, 1});
    broken->setLocalPosition(600, -300);

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2208, 1242);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Something moves in every frame, or there would be no frame to draw.
            keeper->setLocalPosition(static_cast<float>(i % 2), -300);
            cairo_t* cr = cairo_create(target);
            renderer.drawChanges(world, cr, 2208, 1242);
            cairo_destroy(cr);
        }
    };
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(target);
        const unsigned char* row = cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffffu;
    };
    frames(1);
    const std::size_t full = renderer.cachedRasterBytes();
    ASSERT_GT(full, kBound / 4 * 3);
    ASSERT_LE(full, kBound);

    // The tiles leave the screen: a few seconds later they are still at hand for a quick return...
    for (Image* tile : tiles) tile->setActive(false);
    frames(300);
    EXPECT_EQ(renderer.cachedRasterBytes(), full);
    // ...but not for good: the cache settles back, and what is on screen stays.
    frames(1000);
    EXPECT_LE(renderer.cachedRasterBytes(), kBound / 4 * 3);
    EXPECT_GE(renderer.cachedRasterBytes(), std::size_t{150 * 150 * 4});

    // Art shown again long after it was last made is read anew and drawn as before; art that is
    // not art stays a flat colour.
    tiles[0]->setActive(true);
    tiles[0]->setSize(300, 300);
    frames(1);
    EXPECT_EQ(pixel(1104 - 800, 621 - 300), 0x3060c0u);
    EXPECT_EQ(pixel(1104 + 600, 621 + 300), 0xff0000u);
    cairo_surface_destroy(target);
}

TEST(FrameFingerprint, ChangesExactlyWhenTheFrameWould) {
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    auto* group = world.instantiate<CanvasGroup>("group");
    auto* tile = group->addChild<Image>("tile", "tile.svg");
    tile->setSize(100, 100);
    auto* text = group->addChild<Label>("text");
    text->setSize(400, 80);
    text->setText("100");
    auto* hidden = world.instantiate<Label>("hidden");
    hidden->setText("not shown");
    hidden->setActive(false);

    const std::uint64_t base = renderer.fingerprint(world, 1104, 621);
    EXPECT_EQ(renderer.fingerprint(world, 1104, 621), base) << "nothing changed";
    hidden->setText("still not shown");
    EXPECT_EQ(renderer.fingerprint(world, 1104, 621), base) << "an inactive label is not drawn";
    EXPECT_NE(renderer.fingerprint(world, 1280, 720), base) << "window size";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"label text", [&] { text->setText("101"); }},
        {"label colour", [&] { text->setColor({1, 0, 0, 1}); }},
        {"image colour", [&] { tile->setColor({0.5f, 0.5f, 0.5f, 1}); }},
        {"image sprite", [&] { tile->setSprite("other.svg"); }},
        {"position", [&] { tile->setLocalPosition(3, 0); }},
        {"group alpha", [&] { group->setAlpha(0.5f); }},
        {"fill", [&] {
             tile->setFillMethod(Image::FillMethod::HORIZONTAL);
             tile->setFillAmount(0.5f);
         }},
        {"shown", [&] { hidden->setActive(true); }},
    };
    std::uint64_t last = base;
    for (const auto& [what, change] : changes) {
        change();
        const std::uint64_t now = renderer.fingerprint(world, 1104, 621);
        EXPECT_NE(now, last) << what;
        last = now;
    }
}

namespace {

// Largest difference of any channel between two frames of the same size.
int largestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    int largest = 0;
    for (int i = 0; i < h * stride; ++i) largest = std::max(largest, std::abs(int(pa[i]) - int(pb[i])));
    return largest;
}

long long area(const std::vector<Renderer::Box>& boxes) {
    long long a = 0;
    for (const auto& b : boxes) a += static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
    return a;
}

}  // namespace

TEST(DrawChanges, RedrawsOnlyWhatChangedAndMatchesAWholeFrame) {
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    auto* back = world.instantiate<Image>("back", "tile.svg");
    back->setSize(2208, 1242);
    auto* group = world.instantiate<CanvasGroup>("group");
    auto* tile = group->addChild<Image>("tile", "tile.svg");
    tile->setSize(200, 200);
    auto* flat = group->addChild<Image>("flat");
    flat->setSize(120, 80);
    flat->setLocalPosition(300, 200);
    flat->setColor({0.9f, 0.2f, 0.1f, 1});
    auto* text = world.instantiate<Label>("text");
    text->setSize(500, 100);
    text->setFontSize(60);
    text->setLocalPosition(-500, -300);
    text->setText("100");
    auto* over = world.instantiate<Image>("over", "tile.svg");
    over->setSize(150, 150);
    over->setLocalPosition(60, 60);
    over->setColor({1, 1, 0, 0.6f});
    auto* sparks = world.instantiate<ParticleEmitter>("sparks");
    sparks->setSize(100, 100);
    sparks->setLocalPosition(600, -200);
    auto* layer = world.instantiate<CachedLayer>("layer");
    layer->setSize(260, 260);
    layer->setLocalPosition(-700, 300);
    auto* inside = layer->addChild<Image>("inside", "tile.svg");
    inside->setSize(200, 120);
    inside->setLocalEulerAngles({0, 0, 15});
    layer->addChild<Label>("caption")->setText("x2");

    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto step = [&] {
        // World frames go by, as in the game: a layer holding still is drawn from its picture.
        world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        auto changed = renderer.drawChanges(world, cr, W, H);
        cairo_destroy(cr);
        return changed;
    };
    EXPECT_EQ(area(step()), static_cast<long long>(W) * H) << "the first frame is drawn whole";
    EXPECT_TRUE(step().empty()) << "nothing changed";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"move", [&] { tile->setLocalPosition(-40, 10); }},
        {"text", [&] { text->setText("12,345"); }},
        {"colour", [&] { flat->setColor({0.1f, 0.8f, 0.2f, 1}); }},
        {"group alpha", [&] { group->setAlpha(0.4f); }},
        {"rotate", [&] { tile->setLocalEulerAngles({0, 0, 30}); }},
        {"scale", [&] { over->setLocalScale(1.3f); }},
        {"fill", [&] {
             over->setFillMethod(Image::FillMethod::RADIAL_360);
             over->setFillAmount(0.3f);
         }},
        {"restack", [&] { over->setSiblingIndex(1); }},
        {"hide", [&] { flat->setActive(false); }},
        {"show", [&] { flat->setActive(true); }},
        {"destroy", [&] { text->destroy(); }},
        {"particles", [&] {
             sparks->burst(5);
             sparks->simulate(0.1f);
         }},
        {"particles fly on", [&] { sparks->simulate(0.05f); }},
        {"squash flat", [&] { tile->setLocalScale(Vec3{0, 1, 1}); }},
        {"unsquash", [&] { tile->setLocalScale(1.0f); }},
        {"turn a layer", [&] { layer->setLocalEulerAngles({0, 0, 25}); }},
        {"move a turned layer", [&] { layer->setLocalPosition(-650, 280); }},
        {"inside a layer", [&] { inside->setColor({0.9f, 0.5f, 0.1f, 1}); }},
        {"turn it on", [&] { layer->setLocalEulerAngles({0, 0, 140}); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        const auto changed = step();
        EXPECT_FALSE(changed.empty()) << what;
        EXPECT_LT(area(changed), static_cast<long long>(W) * H / 2) << what << ": a small change redraws a small part";
        cairo_surface_t* whole = nullptr;
        drawFrame(renderer, world, W, H, &whole);
        // Cairo rounds a rotated, filtered paint a little differently under a clip; a missed change
        // would differ by a whole object's colour.
        EXPECT_LE(largestDifference(target, whole), 6) << what;
        cairo_surface_destroy(whole);
    }
    cairo_surface_destroy(target);
}

namespace {

// Share of pixels where some channel differs by more than `tolerance`, as the screenshot tests count.
double differentShare(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    long different = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int i = y * stride + x * 4 + c;
                if (std::abs(int(pa[i]) - int(pb[i])) > tolerance) {
                    ++different;
                    break;
                }
            }
        }
    }
    return static_cast<double>(different) / (static_cast<double>(w) * h);
}

// A wheel: a disc with turned slices and a turned label on it, on a backdrop, with a hub on top.
// With `cached`, the disc and what is on it form a CachedLayer; the disc is opaque, so the backdrop
// is painted only around it and the frame shows any piece of it hidden too much or too little.
struct Wheel {
    World world;
    Object* turning = nullptr;
    Image* slice = nullptr;
    explicit Wheel(bool cached) {
        auto* back = world.instantiate<Image>("back", "tile.svg");
        back->setSize(2208, 1242);
        back->setColor({0.5f, 0.9f, 0.5f, 1});
        turning = cached ? static_cast<Object*>(world.instantiate<CachedLayer>("layer"))
                         : world.instantiate<Object>("plain");
        turning->setSize(700, 700);
        turning->setLocalPosition(-200, 40);
        auto* disc = turning->addChild<Image>("disc", "tile.svg");
        disc->stretchToParent();
        for (int i = 0; i < 6; ++i) {
            auto* s = turning->addChild<Image>("slice" + std::to_string(i), "tile.svg");
            s->setSize(90, 300);
            s->setPivot({0.5f, 0});
            s->setColor({1, 0.3f + 0.1f * static_cast<float>(i), 0.2f, 0.8f});
            s->setLocalEulerAngles({0, 0, 60.0f * static_cast<float>(i) + 10});
            if (i == 0) slice = s;
        }
        auto* amount = turning->addChild<Label>("amount");
        amount->setSize(300, 80);
        amount->setFontSize(50);
        amount->setText("2,500");
        amount->setLocalEulerAngles({0, 0, 90});
        auto* hub = world.instantiate<Image>("hub", "tile.svg");
        hub->setSize(160, 160);
        hub->setLocalPosition(-200, 40);
        hub->setColor({0.9f, 0.9f, 0.2f, 1});
    }
};

}  // namespace

TEST(DrawChanges, ParticlesSpreadOverTheFrameRedrawOnlyWhereTheyAre) {
    // A shower of coins across the whole table: their common box is the frame, their own few squares.
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    world.instantiate<Image>("back", "tile.svg")->setSize(2208, 1242);
    auto* coins = world.instantiate<ParticleEmitter>("coins");
    coins->setSize(2208, 1242);
    coins->setEmitArea({2000, 1000});
    coins->setStartSize(40, 60);
    coins->setStartSpeed(200, 300);
    coins->setLifetime(10);
    coins->burst(12);
    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto step = [&] {
        world.tick(1.0 / 60);
        coins->simulate(1.0f / 60);
        cairo_t* cr = cairo_create(target);
        auto changed = renderer.drawChanges(world, cr, W, H);
        cairo_destroy(cr);
        return changed;
    };
    step();
    for (int i = 0; i < 3; ++i) {
        const auto changed = step();
        EXPECT_FALSE(changed.empty());
        EXPECT_LT(area(changed), static_cast<long long>(W) * H / 5) << "frame " << i;
        cairo_surface_t* whole = nullptr;
        drawFrame(renderer, world, W, H, &whole);
        EXPECT_LE(largestDifference(target, whole), 6) << "no trail of a coin is left behind, frame " << i;
        cairo_surface_destroy(whole);
    }
    cairo_surface_destroy(target);
}

TEST(CachedLayer, TurnsItsPictureWithoutRedrawingItAndLooksLikeItsPieces) {
    ArtDir art;
    Renderer cachedRenderer(art.options()), plainRenderer(art.options());
    Wheel cached(true), plain(false);
    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto frame = [&](float degrees, const std::function<void(Wheel&)>& change = {}) {
        for (Wheel* w : {&cached, &plain}) {
            w->turning->setLocalEulerAngles({0, 0, degrees});
            if (change) change(*w);
            w->world.tick(1.0 / 60);
        }
        cairo_t* cr = cairo_create(target);
        cachedRenderer.drawChanges(cached.world, cr, W, H);
        cairo_destroy(cr);
        cairo_surface_t* reference = nullptr;
        drawFrame(plainRenderer, plain.world, W, H, &reference);
        // The picture is filtered twice where the pieces are filtered once: edges may differ a little.
        EXPECT_LT(differentShare(target, reference, 24), 0.002) << degrees << "°";
        cairo_surface_destroy(reference);
    };
    frame(0);
    frame(0);
    for (float degrees : {7.5f, 33.0f, 90.0f, 181.3f, 270.0f, 333.3f}) frame(degrees);
    EXPECT_EQ(cachedRenderer.layerRedraws(), 1u) << "drawn into its picture once, then only turned";

    // Something inside changes: drawn as pieces while it moves, into a new picture once it holds still.
    frame(20, [](Wheel& w) { w.slice->setColor({0.1f, 0.1f, 0.9f, 1}); });
    frame(40);
    frame(60);
    EXPECT_EQ(cachedRenderer.layerRedraws(), 2u);
    cairo_surface_destroy(target);
}

namespace {

// A popup over a busy screen: a dim across the window, a panel, text and a button on the panel.
struct FadingPopup {
    World world;
    CanvasGroup* root = nullptr;
    Label* title = nullptr;
    Image* spinner = nullptr;
    FadingPopup() {
        auto* back = world.instantiate<Image>("back", "tile.svg");
        back->setSize(2208, 1242);
        back->setColor({0.9f, 0.8f, 0.3f, 1});
        // Something beneath keeps moving while the popup fades (a lobby's own animation).
        spinner = world.instantiate<Image>("spinner", "tile.svg");
        spinner->setSize(120, 120);
        spinner->setLocalPosition(-900, -450);
        root = world.instantiate<CanvasGroup>("root");
        root->setSize(2208, 1242);
        auto* dim = root->addChild<Image>("dim");
        dim->stretchToParent();
        dim->setColor({0, 0, 0, 0.7f});
        auto* panel = root->addChild<Image>("panel", "tile.svg");
        panel->setSize(1300, 760);
        panel->setColor({0.2f, 0.3f, 0.8f, 1});
        title = panel->addChild<Label>("title", "Daily Goals");
        title->setSize(900, 120);
        title->setFontSize(80);
        title->setLocalPosition(0, 250);
        auto* button = panel->addChild<Image>("button");
        button->setSize(360, 110);
        button->setLocalPosition(0, -250);
        button->setColor({0.1f, 0.8f, 0.2f, 0.9f});
    }
};

}  // namespace

TEST(GroupFade, APopupFadingAsAWholeIsPaintedFromOnePictureAndLooksLikeItsPieces) {
    ArtDir art;
    Renderer window(art.options()), pieces(art.options());
    FadingPopup popup;
    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    int frames = 0;
    auto frame = [&](float alpha, const std::function<void()>& change = {}) {
        popup.root->setAlpha(alpha);
        popup.spinner->setLocalEulerAngles({0, 0, 7.0f * static_cast<float>(++frames)});
        if (change) change();
        popup.world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        window.drawChanges(popup.world, cr, W, H);
        cairo_destroy(cr);
        cairo_surface_t* reference = nullptr;
        drawFrame(pieces, popup.world, W, H, &reference);
        const double share = differentShare(target, reference, 24);
        const int largest = largestDifference(target, reference);
        cairo_surface_destroy(reference);
        return std::pair{share, largest};
    };
    // The screen alone first: the popup's first frame keeps the frame beneath its dim from the target.
    popup.root->setActive(false);
    frame(0);
    popup.root->setActive(true);
    // The picture blends as one. Where pieces lie on each other (the title on the panel), halfway
    // through the fade what is beneath no longer shows through both of them; elsewhere, and once the
    // popup is opaque, the frame is the pieces' own.
    for (float alpha : {0.05f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f, 1.0f}) {
        const auto [share, largest] = frame(alpha);
        const bool opaque = alpha > 0.9f;
        EXPECT_LT(share, opaque ? 0.002 : 0.025) << "alpha " << alpha;
        EXPECT_LE(largest, opaque ? 24 : 64) << "alpha " << alpha;
    }
    EXPECT_EQ(window.groupRedraws(), 1u) << "drawn into its picture once, then only blended";
    EXPECT_GE(window.framesKeptBeneath(), 6u) << "the screen beneath the dim is not repainted each frame";

    // A change inside during a fade is shown at once, piece by piece, and pictured anew once it
    // holds still; near the end of a fade the picture and the pieces agree, text included.
    frame(0.9f);
    EXPECT_EQ(window.groupRedraws(), 1u) << "a fade that ended keeps its picture while nothing inside changes";
    EXPECT_LT(frame(0.95f, [&] { popup.title->setText("New goals in: 3:12:09"); }).first, 0.002);
    EXPECT_EQ(window.groupRedraws(), 1u);
    EXPECT_LT(frame(0.96f).first, 0.002) << "the new text is in the new picture";
    EXPECT_EQ(window.groupRedraws(), 2u);
    EXPECT_LT(frame(0.97f).first, 0.002);
    EXPECT_LT(frame(1).first, 0.002);
    // Opaque and changing: back to pieces for good.
    EXPECT_LT(frame(1, [&] { popup.title->setText("New goals in: 3:12:08"); }).first, 0.002);
    EXPECT_LT(frame(1).first, 0.002);
    EXPECT_EQ(window.groupRedraws(), 2u);
    cairo_surface_destroy(target);
}

TEST(KeptFrame, WhatHoldsStillOnAnOpaquePopupIsKeptAndTheFrameStillLooksLikeItsPieces) {
    ArtDir art;
    Renderer window(art.options()), pieces(art.options());
    FadingPopup popup;
    // Over the panel, something that keeps moving (a slice springing out over a still wheel).
    // Beneath it, an opaque disc turning: the kept frame is not copied back where the disc covers.
    auto* disc = popup.root->addChild<CachedLayer>("disc");
    disc->setSize(320, 320);
    disc->setLocalPosition(250, -60);
    auto* face = disc->addChild<Image>("face", "tile.svg");
    face->stretchToParent();
    face->setColor({0.3f, 0.9f, 0.9f, 1});
    auto* mark = disc->addChild<Image>("mark", "tile.svg");
    mark->setSize(60, 150);
    mark->setColor({0.9f, 0.1f, 0.1f, 1});
    auto* mover = popup.root->addChild<Image>("mover", "tile.svg");
    mover->setSize(150, 150);
    mover->setColor({0.9f, 0.2f, 0.6f, 0.8f});
    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    int frames = 0;
    auto frame = [&](const std::function<void()>& change = {}) {
        ++frames;
        popup.spinner->setLocalEulerAngles({0, 0, 7.0f * static_cast<float>(frames)});
        mover->setLocalPosition(-400.0f + 23.0f * static_cast<float>(frames), 40);
        mover->setLocalEulerAngles({0, 0, 5.0f * static_cast<float>(frames)});
        disc->setLocalEulerAngles({0, 0, 9.0f * static_cast<float>(frames)});
        if (change) change();
        popup.world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        window.drawChanges(popup.world, cr, W, H);
        cairo_destroy(cr);
        cairo_surface_t* reference = nullptr;
        drawFrame(pieces, popup.world, W, H, &reference);
        const auto result = std::pair{differentShare(target, reference, 24), largestDifference(target, reference)};
        cairo_surface_destroy(reference);
        return result;
    };
    popup.root->setActive(false);
    frame();
    popup.root->setActive(true);
    // Still pieces are taken into the kept frame after a few frames, one that changes is given
    // back, a new one comes in, one goes away: every frame matches painting all the pieces.
    const std::vector<std::pair<int, std::function<void()>>> steps = {
        {12, {}},
        {1, [&] { popup.title->setText("Spin again in 0:59"); }},
        {12, {}},
        {1, [&] { popup.title->setActive(false); }},
        {3, {}},
        {1, [&] { popup.title->setActive(true); }},
        {12, {}},
        {1, [&] { mover->setActive(false); }},
        {12, {}},
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        for (int i = 0; i < steps[s].first; ++i) {
            const auto [share, largest] = frame(i == 0 ? steps[s].second : std::function<void()>{});
            EXPECT_LT(share, 0.002) << "step " << s << " frame " << i;
            EXPECT_LE(largest, 24) << "step " << s << " frame " << i;
        }
    }
    EXPECT_GE(window.framesKeptBeneath(), 40u);
    cairo_surface_destroy(target);
}

TEST(FadeBlend, PaintsAsCairoPaintsTheDimAndThePictureOneAfterTheOther) {
    // Beneath: a gradient with see-through parts; the picture: colour, half-transparent and empty pixels.
    constexpr int W = 203, H = 61;
    auto image = [](int w, int h, auto&& draw) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        return s;
    };
    cairo_surface_t* beneath = image(W, H, [](cairo_t* cr) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, W, H);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.2, 0.1, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.7, 1, 0.4);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    });
    cairo_surface_t* picture = image(90, 40, [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0.2, 0.3, 0.9, 1);
        cairo_rectangle(cr, 0, 0, 60, 40);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 0.2, 0.5);
        cairo_arc(cr, 60, 20, 18, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    for (const double dimAlpha : {0.0, 0.35, 0.7}) {
        for (const double alpha : {0.0, 0.13, 0.5, 0.87, 1.0}) {
            const double dr = 0.1, dg = 0.05, db = 0.2;
            cairo_surface_t* expected = image(W, H, [&](cairo_t* cr) {
                cairo_set_source_surface(cr, beneath, 0, 0);
                cairo_paint(cr);
                cairo_set_source_rgba(cr, dr, dg, db, dimAlpha);
                cairo_paint(cr);
                cairo_set_source_surface(cr, picture, 150, 13);
                cairo_paint_with_alpha(cr, alpha);
            });
            cairo_surface_t* actual = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            FadeBlend fade;
            fade.beneath = cairo_image_surface_get_data(beneath);
            fade.beneathStride = cairo_image_surface_get_stride(beneath);
            fade.dim = cairoByte(dimAlpha) << 24 | cairoByte(dr * dimAlpha) << 16 |
                       cairoByte(dg * dimAlpha) << 8 | cairoByte(db * dimAlpha);
            fade.picture = cairo_image_surface_get_data(picture);
            fade.pictureStride = cairo_image_surface_get_stride(picture);
            // Partly past the right edge: only what lies on the target is painted.
            fade.pictureX = 150;
            fade.pictureY = 13;
            fade.pictureWidth = 90;
            fade.pictureHeight = 40;
            fade.pictureAlpha = cairoByte(alpha);
            cairo_surface_flush(actual);
            blendFade(fade, cairo_image_surface_get_data(actual), cairo_image_surface_get_stride(actual), W,
                      0, H);
            cairo_surface_mark_dirty(actual);
            EXPECT_LE(largestDifference(expected, actual), 1) << "dim " << dimAlpha << ", alpha " << alpha;
            cairo_surface_destroy(expected);
            cairo_surface_destroy(actual);
        }
    }
    cairo_surface_destroy(beneath);
    cairo_surface_destroy(picture);
}

TEST(AffineBlit, PaintsAsCairoPaintsATurnedPicture) {
    // A picture opaque to its edges, with detail and see-through parts.
    constexpr int S = 120;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, S, S);
    cairo_t* pc = cairo_create(picture);
    cairo_set_source_rgba(pc, 0.8, 0.3, 0.1, 1);
    cairo_paint(pc);
    cairo_set_source_rgba(pc, 0.1, 0.7, 0.9, 0.5);
    cairo_arc(pc, 60, 60, 40, 0, 2 * M_PI);
    cairo_fill(pc);
    cairo_set_operator(pc, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(pc, 10, 70, 25, 25);
    cairo_fill(pc);
    cairo_destroy(pc);
    cairo_surface_flush(picture);
    // Coverage only, as text is kept: strokes, a soft edge and empty parts.
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, S, S);
    cairo_t* kc = cairo_create(coverage);
    cairo_set_line_width(kc, 7);
    cairo_move_to(kc, 12, 100);
    cairo_line_to(kc, 60, 8);
    cairo_line_to(kc, 108, 100);
    cairo_stroke(kc);
    cairo_set_source_rgba(kc, 0, 0, 0, 0.5);
    cairo_arc(kc, 60, 70, 18, 0, 2 * M_PI);
    cairo_fill(kc);
    cairo_destroy(kc);
    cairo_surface_flush(coverage);
    const Color ink{0.95f, 0.8f, 0.2f, 0.9f};
    const std::uint32_t inkPixel = (230u << 24) | (std::uint32_t(std::lround(0.95 * 0.9 * 255)) << 16) |
                                   (std::uint32_t(std::lround(0.8 * 0.9 * 255)) << 8) |
                                   std::uint32_t(std::lround(0.2 * 0.9 * 255));

    struct Case {
        const char* what;
        double degrees, scale, alpha;
        int clipX0, clipY0, clipX1, clipY1;
    };
    const Case cases[] = {
        {"a small turn", 3, 1, 1, 0, 0, 300, 300},
        {"a quarter turn", 90, 1, 1, 0, 0, 300, 300},
        {"turned and faded", 37, 1, 0.45, 0, 0, 300, 300},
        {"turned, grown", 200, 1.3, 1, 0, 0, 300, 300},
        {"turned, shrunk", 300, 0.8, 0.7, 0, 0, 300, 300},
        {"upright, shrunk as far as a growing piece's raster is", 0, 0.71, 1, 0, 0, 300, 300},
        {"under a clip through the picture", 45, 1, 1, 120, 90, 190, 230},
    };
    for (const Case& c : cases) {
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, 150.3, 149.6);
        cairo_matrix_rotate(&m, c.degrees * M_PI / 180);
        cairo_matrix_scale(&m, c.scale, c.scale);
        cairo_matrix_translate(&m, -S / 2.0, -S / 2.0);
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
        cairo_surface_t* actual = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
        for (cairo_surface_t* s : {expected, actual}) {
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgba(cr, 0.2, 0.2, 0.5, 0.9);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_t* cr = cairo_create(expected);
        cairo_rectangle(cr, c.clipX0, c.clipY0, c.clipX1 - c.clipX0, c.clipY1 - c.clipY0);
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, c.alpha);
        cairo_destroy(cr);

        cairo_surface_flush(actual);
        const AffineBlit blit{cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture), S, S,
                              m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, static_cast<float>(c.alpha)};
        EXPECT_TRUE(blitAffineOver(blit, cairo_image_surface_get_data(actual), cairo_image_surface_get_stride(actual),
                                   c.clipX0, c.clipY0, c.clipX1, c.clipY1));
        cairo_surface_mark_dirty(actual);
        EXPECT_LE(largestDifference(expected, actual), 3) << c.what;

        // The same through a coverage raster painted in one colour, as scaled text is.
        for (cairo_surface_t* s : {expected, actual}) {
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgba(cr, 0.2, 0.2, 0.5, 0.9);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cr = cairo_create(expected);
        cairo_rectangle(cr, c.clipX0, c.clipY0, c.clipX1 - c.clipX0, c.clipY1 - c.clipY0);
        cairo_clip(cr);
        cairo_set_source_rgba(cr, ink.r, ink.g, ink.b, ink.a * c.alpha);
        cairo_set_matrix(cr, &m);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(coverage);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_destroy(cr);
        cairo_surface_flush(actual);
        const AffineBlit text{cairo_image_surface_get_data(coverage), cairo_image_surface_get_stride(coverage), S, S,
                              m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, static_cast<float>(c.alpha)};
        EXPECT_TRUE(blitAffineMaskOver(text, inkPixel, cairo_image_surface_get_data(actual),
                                       cairo_image_surface_get_stride(actual), c.clipX0, c.clipY0, c.clipX1, c.clipY1));
        cairo_surface_mark_dirty(actual);
        EXPECT_LE(largestDifference(expected, actual), 3) << c.what << " (coverage)";
        cairo_surface_destroy(expected);
        cairo_surface_destroy(actual);
    }
    cairo_surface_destroy(coverage);
    const AffineBlit flat{cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture), S, S, 1, 0,
                          2, 0, 0, 0, 1};
    EXPECT_FALSE(blitAffineOver(flat, nullptr, 0, 0, 0, 10, 10)) << "a map squashed flat paints nothing";
    cairo_surface_destroy(picture);
}

TEST(RasterKeys, APiecesKeptKeyFollowsEveryChangeToWhatItShows) {
    // Each piece keeps its raster's key between frames; a key kept too long would draw the old text,
    // size or colour. A renderer that has drawn every step must draw what a new one draws.
    ArtDir art;
    std::ofstream(art.path / "ring.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                            R"(<circle cx="5" cy="5" r="4" fill="#ffffff"/></svg>)";
    Renderer kept(art.options());
    World world;
    auto* plain = world.instantiate<Label>("plain");
    plain->setSize(600, 120);
    plain->setFontSize(60);
    plain->setLocalPosition(-400, 300);
    plain->setText("1,000");
    auto* shaded = world.instantiate<Label>("shaded");
    shaded->setSize(600, 120);
    shaded->setFontSize(60);
    shaded->setLocalPosition(400, 300);
    shaded->setText("BIG WIN");
    shaded->setVerticalGradient({1, 1, 0, 1}, {1, 0.4f, 0, 1});
    auto* tile = world.instantiate<Image>("tile", "tile.svg");
    tile->setSize(200, 200);
    tile->setLocalPosition(-300, -250);

    constexpr int W = 1104, H = 621;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as built", [] {}},
        {"text", [&] { plain->setText("1,250"); }},
        {"text back", [&] { plain->setText("1,000"); }},
        {"font size", [&] { plain->setFontSize(44); }},
        {"rect size", [&] { plain->setSize(300, 120); }},
        {"bold", [&] { plain->setBold(true); }},
        {"gradient colours", [&] { shaded->setVerticalGradient({0, 1, 1, 1}, {0, 0.2f, 1, 1}); }},
        {"scaled text", [&] { shaded->setLocalScale(1.5f); }},
        {"moved a sub-pixel", [&] { plain->setLocalPosition(-399.3f, 300.4f); }},
        {"tint", [&] { tile->setColor({1, 0.3f, 0.3f, 1}); }},
        {"art size", [&] { tile->setSize(240, 180); }},
        {"scaled art", [&] { tile->setLocalScale(0.8f); }},
        {"other art", [&] { tile->setSprite("ring.svg"); }},
        {"greyscale", [&] { tile->setMaterial("Greyscale"); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        // Two frames, so that a scale that changed has settled and is drawn at its exact size.
        cairo_surface_t* shown = nullptr;
        for (int i = 0; i < 2; ++i) {
            world.tick(1.0 / 60);
            if (shown != nullptr) cairo_surface_destroy(shown);
            drawFrame(kept, world, W, H, &shown);
        }
        Renderer fresh(art.options());
        cairo_surface_t* expected = nullptr;
        drawFrame(fresh, world, W, H, &expected);
        EXPECT_EQ(largestDifference(shown, expected), 0) << what;
        cairo_surface_destroy(shown);
        cairo_surface_destroy(expected);
    }
}

TEST(AffineBlit, PaintsTheSamePixelsInBandsAsInOne) {
    // Large enough to be shared with the helper thread.
    constexpr int S = 500, W = 800, H = 700;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, S, S);
    cairo_t* pc = cairo_create(picture);
    for (int i = 0; i < 10; ++i) {
        cairo_set_source_rgba(pc, 0.1 * i, 0.9 - 0.08 * i, 0.5, 0.3 + 0.07 * i);
        cairo_rectangle(pc, i * 50, 0, 30, S);
        cairo_fill(pc);
    }
    cairo_destroy(pc);
    cairo_surface_flush(picture);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, 400.4, 351.7);
    cairo_matrix_rotate(&m, 33 * M_PI / 180);
    cairo_matrix_translate(&m, -S / 2.0, -S / 2.0);
    const AffineBlit blit{cairo_image_surface_get_data(picture),
                          cairo_image_surface_get_stride(picture),
                          S,
                          S,
                          m.xx,
                          m.yx,
                          m.xy,
                          m.yy,
                          m.x0,
                          m.y0,
                          0.8f};
    std::vector<std::uint8_t> one(static_cast<std::size_t>(W) * H * 4, 0x40), two = one;
    ASSERT_TRUE(blitAffineOver(blit, one.data(), W * 4, 0, 0, W, H));
    ASSERT_TRUE(blitAffineOverInBands(blit, two.data(), W * 4, 0, 0, W, H));
    EXPECT_TRUE(one == two);
    // A band that starts lower down and a clip narrower than the target.
    std::fill(one.begin(), one.end(), 0x40);
    two = one;
    ASSERT_TRUE(blitAffineOver(blit, one.data(), W * 4, 90, 133, 710, 690));
    ASSERT_TRUE(blitAffineOverInBands(blit, two.data(), W * 4, 90, 133, 710, 690));
    EXPECT_TRUE(one == two);
    cairo_surface_destroy(picture);
}

namespace {

// `shown` drawn as the window draws it (only what changed, into `target`) against `plain` drawn
// whole by a renderer of its own: the share of pixels some channel of which differs by more than
// 24, and the largest difference.
std::pair<double, int> windowAgainstWhole(const Renderer& window, const World& shown, cairo_surface_t* target,
                                          const Renderer& whole, const World& plain) {
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    cairo_t* cr = cairo_create(target);
    window.drawChanges(shown, cr, w, h);
    cairo_destroy(cr);
    cairo_surface_t* reference = nullptr;
    drawFrame(whole, plain, w, h, &reference);
    const std::pair<double, int> result{differentShare(target, reference, 24),
                                        largestDifference(target, reference)};
    cairo_surface_destroy(reference);
    return result;
}

}  // namespace

TEST(AffineBlit, AnOutlineSparesNoPixelThatShowsAndTheNearestPixelStaysCloseToTheFilteredOne) {
    // A wheel's slice (a wedge from the bottom centre to an arc, shaded top to bottom, with a rim)
    // and a disc with see-through corners: most of each square shows nothing.
    constexpr int W = 190, H = 420, D = 300, TW = 900, TH = 700;
    cairo_surface_t* wedge = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* wc = cairo_create(wedge);
    cairo_move_to(wc, W / 2.0, H);
    cairo_line_to(wc, 3, 9);
    cairo_curve_to(wc, 60, -3, 130, -3, W - 3, 9);
    cairo_close_path(wc);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgb(shade, 0, 0.23, 0.29, 0.84);
    cairo_pattern_add_color_stop_rgb(shade, 1, 0.08, 0.1, 0.42);
    cairo_set_source(wc, shade);
    cairo_fill_preserve(wc);
    cairo_set_source_rgb(wc, 1, 0.83, 0.35);
    cairo_set_line_width(wc, 4);
    cairo_stroke(wc);
    cairo_pattern_destroy(shade);
    cairo_destroy(wc);
    cairo_surface_flush(wedge);
    cairo_surface_t* disc = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, D, D);
    cairo_t* dc = cairo_create(disc);
    for (int i = 0; i < 8; ++i) {
        cairo_move_to(dc, D / 2.0, D / 2.0);
        cairo_arc(dc, D / 2.0, D / 2.0, D / 2.0 - 2, i * M_PI / 4, (i + 1) * M_PI / 4);
        cairo_close_path(dc);
        cairo_set_source_rgba(dc, i % 2 ? 0.9 : 0.2, 0.5, i % 2 ? 0.1 : 0.8, 1);
        cairo_fill(dc);
    }
    cairo_destroy(dc);
    cairo_surface_flush(disc);

    struct Case {
        const char* what;
        cairo_surface_t* picture;
        double degrees, scale;
        float alpha;
    };
    for (const Case& c : {Case{"slice upright", wedge, 0, 1, 1}, Case{"slice turned", wedge, 33.75, 1, 1},
                          Case{"slice turned, shrunk, faded", wedge, -157.5, 0.74, 0.6},
                          Case{"slice nearly upside down", wedge, 179.3, 1.2, 1},
                          Case{"disc", disc, 71, 1, 1}, Case{"disc, grown", disc, 200, 1.3, 0.9}}) {
        const int pw = cairo_image_surface_get_width(c.picture),
                  ph = cairo_image_surface_get_height(c.picture);
        const AffineOutline outline = outlineOf(cairo_image_surface_get_data(c.picture),
                                                cairo_image_surface_get_stride(c.picture), pw, ph);
        EXPECT_FALSE(outline.empty) << c.what;
        EXPECT_GT(outline.count, 0) << c.what << ": its empty corners are cut off";
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, 431.3, 377.6);
        cairo_matrix_rotate(&m, c.degrees * M_PI / 180);
        cairo_matrix_scale(&m, c.scale, c.scale);
        cairo_matrix_translate(&m, -pw / 2.0, -ph / 2.0);
        AffineBlit blit{cairo_image_surface_get_data(c.picture),
                        cairo_image_surface_get_stride(c.picture),
                        pw,
                        ph,
                        m.xx,
                        m.yx,
                        m.xy,
                        m.yy,
                        m.x0,
                        m.y0,
                        c.alpha};
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(TW) * TH * 4, 0x50), outlined = plain,
                                                                                      nearest = plain;
        ASSERT_TRUE(blitAffineOver(blit, plain.data(), TW * 4, 0, 0, TW, TH));
        blit.outline = &outline;
        ASSERT_TRUE(blitAffineOver(blit, outlined.data(), TW * 4, 0, 0, TW, TH));
        EXPECT_TRUE(plain == outlined) << c.what << ": walking only its outline changes no pixel";
        // In a clip that starts inside the picture, too.
        std::fill(plain.begin(), plain.end(), 0x50);
        outlined = plain;
        blit.outline = nullptr;
        ASSERT_TRUE(blitAffineOver(blit, plain.data(), TW * 4, 420, 300, 700, 650));
        blit.outline = &outline;
        ASSERT_TRUE(blitAffineOver(blit, outlined.data(), TW * 4, 420, 300, 700, 650));
        EXPECT_TRUE(plain == outlined) << c.what << ", clipped";

        // The nearest pixel is the raster's pixel under the sample, and differs from the filtered
        // one along edges and detail only.
        std::fill(plain.begin(), plain.end(), 0x50);
        blit.outline = nullptr;
        ASSERT_TRUE(blitAffineOver(blit, plain.data(), TW * 4, 0, 0, TW, TH));
        blit.nearest = true;
        blit.outline = &outline;
        ASSERT_TRUE(blitAffineOverInBands(blit, nearest.data(), TW * 4, 0, 0, TW, TH));
        cairo_matrix_t toRaster = m;
        cairo_matrix_invert(&toRaster);
        long painted = 0, far = 0, wrong = 0;
        for (int y = 0; y < TH; ++y) {
            for (int x = 0; x < TW; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * TW + x) * 4;
                int largest = 0;
                for (int k = 0; k < 4; ++k)
                    largest = std::max(largest, std::abs(int(plain[i + k]) - int(nearest[i + k])));
                painted += std::memcmp(&plain[i], "\x50\x50\x50\x50", 4) != 0;
                far += largest > 24;
                double u = x + 0.5, v = y + 0.5;
                cairo_matrix_transform_point(&toRaster, &u, &v);
                const bool nearBorder =
                    std::fabs(u - std::floor(u) - 0.5) > 0.49 || std::fabs(v - std::floor(v) - 0.5) > 0.49;
                if (c.alpha < 1 || nearBorder || u < 0 || v < 0 || u >= pw || v >= ph) continue;
                std::uint32_t under, shown;
                std::memcpy(&under,
                            cairo_image_surface_get_data(c.picture) +
                                static_cast<std::ptrdiff_t>(v) * cairo_image_surface_get_stride(c.picture) +
                                static_cast<std::ptrdiff_t>(u) * 4,
                            4);
                std::memcpy(&shown, &nearest[i], 4);
                wrong += (under >> 24) == 255 && under != shown;
            }
        }
        ASSERT_GT(painted, 20000) << c.what;
        EXPECT_LT(static_cast<double>(far) / painted, 0.06) << c.what;
        EXPECT_EQ(wrong, 0) << c.what;
    }

    // A picture with nothing in it has an empty outline, and paints nothing through it.
    cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    const AffineOutline none =
        outlineOf(cairo_image_surface_get_data(empty), cairo_image_surface_get_stride(empty), 40, 40);
    EXPECT_TRUE(none.empty);
    cairo_surface_destroy(empty);
    cairo_surface_destroy(wedge);
    cairo_surface_destroy(disc);
}

namespace {

// A wheel drawn as the window draws it, beside the same wheel of plain pieces drawn whole.
struct WheelBeside {
    ArtDir art;
    Renderer window;
    Renderer whole{art.options()};
    Wheel shown;
    Wheel plain{false};
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1104, 621);
    WheelBeside(bool cached, bool worker) : window(art.withWorker(worker)), shown(cached) {}
    ~WheelBeside() { cairo_surface_destroy(target); }
    // Both wheels changed alike, then a frame: see windowAgainstWhole.
    std::pair<double, int> frame(const std::function<void(Wheel&)>& change) {
        for (Wheel* w : {&shown, &plain}) {
            change(*w);
            w->world.tick(1.0 / 60);
        }
        return windowAgainstWhole(window, shown.world, target, whole, plain.world);
    }
};

}  // namespace

TEST(CachedLayer, AFastSpinIsPaintedFromTheNearestPixelsAndFilteredAgainOnceItStops) {
    WheelBeside wheels(true, true);
    static_cast<CachedLayer*>(wheels.shown.turning)->setCoarseWhileFast(true);
    float hub = 0;
    // The hub on top of the disc changes in every frame, so the disc under it is painted again
    // even in frames where it does not turn.
    auto frame = [&](float degrees) {
        hub += 0.05f;
        return wheels
            .frame([&](Wheel& w) {
                w.turning->setLocalEulerAngles({0, 0, degrees});
                static_cast<Image*>(w.world.findByName("hub"))
                    ->setColor({0.9f, std::fmod(hub, 1.0f), 0.2f, 1});
            })
            .first;
    };
    // At rest: drawn into its picture once the worker has made what is in it.
    for (int i = 0; i < 60 && wheels.window.layerRedraws() == 0; ++i)
        EXPECT_LT(frame(0), 0.002) << "frame " << i;
    ASSERT_EQ(wheels.window.layerRedraws(), 1u);
    // Spinning fast, a wheel's edges blur: the nearest pixels differ from filtered ones there only.
    double spinning = 0;
    for (int i = 1; i <= 12; ++i) spinning = std::max(spinning, frame(25.0f * static_cast<float>(i)));
    EXPECT_LT(spinning, 0.02);
    // Stopped, it is filtered again, and stays so while what lies on it changes.
    for (int i = 0; i < 4; ++i) frame(300);
    for (int i = 0; i < 4; ++i) EXPECT_LT(frame(300), 0.002) << "frame " << i << " at rest";
    EXPECT_EQ(wheels.window.layerRedraws(), 1u) << "only turned, never drawn again";
}

TEST(DrawChanges, TurnedArtHoldingStillUnderSomethingThatChangesLooksAsPaintedStraight) {
    // The wheel's slices as pieces, while what lies on them changes every frame.
    WheelBeside wheels(false, false);
    for (int i = 0; i < 8; ++i) {
        const int largest =
            wheels
                .frame([&](Wheel& w) {
                    w.turning->setLocalEulerAngles({0, 0, i < 3 ? 10.0f * static_cast<float>(i) : 30.0f});
                    static_cast<Image*>(w.world.findByName("hub"))
                        ->setSize(160.0f + 40.0f * static_cast<float>(i % 3), 160);
                })
                .second;
        EXPECT_LE(largest, 2) << "frame " << i;
    }
}

TEST(DrawChanges, TextShrinkingToNothingLeavesTheWindowDrawable) {
    // A hint line shrinking away as a spin starts, with the worker making its sizes: the frames go on
    // being drawn, and look like the pieces, once it has gone.
    ArtDir art;
    Renderer window(art.withWorker()), whole(art.options());
    World world;
    world.instantiate<Image>("back", "tile.svg")->setSize(2208, 1242);
    auto* hint = world.instantiate<Label>("hint");
    hint->setSize(1400, 90);
    hint->setFontSize(56);
    hint->setText("TAP SPIN OR FLICK THE WHEEL!");
    auto* tile = world.instantiate<Image>("tile", "tile.svg");
    tile->setSize(200, 200);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2208, 1242);
    // Its shrink as the game eases it: a quarter of a second, fast at first, then down to nothing.
    for (int frame = 0; frame <= 16; ++frame) {
        const float scale = frame < 2 ? 1.0f : std::pow(1.0f - static_cast<float>(frame - 1) / 15, 5.0f);
        hint->setLocalScale(scale);
        world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        window.drawChanges(world, cr, 2208, 1242);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_status(target), CAIRO_STATUS_SUCCESS) << "at scale " << scale;
    }
    hint->setActive(false);
    tile->setLocalPosition(300, 100);
    world.tick(1.0 / 60);
    EXPECT_LT(windowAgainstWhole(window, world, target, whole, world).first, 0.002);
    cairo_surface_destroy(target);
}

TEST(ScaleTween, AShrinkingPictureLooksLikeItselfAtRest) {
    // Drawn from the raster of the scale above while it shrinks, down to 0.72 of it, where Cairo
    // would otherwise convolve: stripes and a ring show any blur or shift.
    ArtDir art;
    std::ofstream(art.path / "detail.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
           R"(<rect width="100" height="100" fill="#203060"/>)"
           R"(<rect x="10" width="6" height="100" fill="#f0e040"/><rect x="30" width="3" height="100" fill="#40f0e0"/>)"
           R"(<circle cx="60" cy="55" r="25" fill="none" stroke="#ff4080" stroke-width="4"/></svg>)";
    for (const float degrees : {0.0f, 30.0f}) {
        auto build = [&](World& world) {
            auto* back = world.instantiate<Image>("back", "tile.svg");
            back->setSize(2208, 1242);
            auto* picture = world.instantiate<Image>("picture", "detail.svg");
            picture->setSize(800, 800);
            picture->setLocalEulerAngles({0, 0, degrees});
            return picture;
        };
        constexpr int W = 2208, H = 1242;
        World moving, resting;
        Image* shrinking = build(moving);
        build(resting)->setLocalScale(0.72f);
        Renderer movingRenderer(art.options()), restingRenderer(art.options());
        cairo_surface_t* frame = nullptr;
        for (const float scale : {1.0f, 0.9f, 0.8f, 0.72f}) {
            shrinking->setLocalScale(scale);
            moving.tick(1.0 / 60);
            if (frame != nullptr) cairo_surface_destroy(frame);
            drawFrame(movingRenderer, moving, W, H, &frame);
        }
        resting.tick(1.0 / 60);
        cairo_surface_t* reference = nullptr;
        drawFrame(restingRenderer, resting, W, H, &reference);
        EXPECT_LT(differentShare(frame, reference, 24), 0.002) << degrees << "°";
        cairo_surface_destroy(frame);
        cairo_surface_destroy(reference);
    }
}

TEST(ScaleTween, APopupGrowingIntoPlaceIsDrawnFromItsArtAtRestAndEndsExact) {
    // A popup that grows into view, its art made ahead at the size it settles at (as a popup's is
    // when it is asked to open), in a window's frames; beside it the plain frames of the same world.
    ArtDir art;
    std::ofstream(art.path / "detail.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="100">)"
           R"(<rect width="160" height="100" rx="12" fill="#203060"/>)"
           R"(<rect x="20" width="6" height="100" fill="#f0e040"/><rect x="50" width="3" height="100" fill="#40f0e0"/>)"
           R"(<circle cx="100" cy="50" r="30" fill="none" stroke="#ff4080" stroke-width="4"/></svg>)";
    World world;
    world.instantiate<Image>("back", "tile.svg")->setSize(2208, 1242);
    auto* popup = world.instantiate<Object>("popup");
    auto* panel = popup->addChild<Image>("panel", "detail.svg");
    panel->setSize(1200, 750);
    auto* title = popup->addChild<Label>("title", "REWARD!");
    title->setSize(900, 160);
    title->setFontSize(110);
    title->setBold(true);
    title->setLocalPosition(0, 200);
    constexpr int W = 1104, H = 621;
    Renderer::Options options = art.options();
    options.rasterWorker = true;
    Renderer plain(art.options());
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto frame = [&](const Renderer& window, float scale) {
        popup->setLocalScale(scale);
        world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        window.drawChanges(world, cr, W, H);
        cairo_destroy(cr);
        cairo_surface_t* reference = nullptr;
        drawFrame(plain, world, W, H, &reference);
        const double share = differentShare(target, reference, 24);
        cairo_surface_destroy(reference);
        return share;
    };
    auto finish = [](const Renderer& window) {
        // Not a timing check: only so that the next frame takes what the worker made.
        for (int i = 0; i < 2000 && window.rastersInFlight() > 0; ++i) {
            window.prefetch(RasterPlan{});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    {
        Renderer window(options);
        EXPECT_LT(frame(window, 1), 0.002);
        popup->setActive(false);
        frame(window, 1);
        window.prefetch(window.plan(*popup, W, H));
        finish(window);
        popup->setActive(true);
        for (const float scale : {0.5f, 0.62f, 0.75f, 0.87f, 0.95f, 1.0f}) {
            EXPECT_LT(frame(window, scale), 0.03) << "growing, at " << scale;
            // Below its size at rest, its art at rest serves: nothing is asked for, nothing waits.
            if (scale < 0.7f) {
                EXPECT_EQ(window.rastersInFlight(), 0u) << "at " << scale;
            }
            EXPECT_FALSE(window.awaitingRasters()) << "at " << scale;
        }
        EXPECT_LT(frame(window, 1), 0.002) << "at rest, exactly as painted plainly";
    }
    {
        // Nothing made ahead: once it holds still, the raster it grew with stands in while the
        // worker makes the one it rests at, instead of this frame making it.
        Renderer window(options);
        for (const float scale : {0.5f, 0.62f, 0.75f}) frame(window, scale);
        finish(window);
        EXPECT_LT(frame(window, 0.8f), 0.03);
        EXPECT_LT(frame(window, 0.8f), 0.03) << "come to rest";
        EXPECT_TRUE(window.awaitingRasters()) << "its raster at rest is on the way";
        finish(window);
        EXPECT_LT(frame(window, 0.8f), 0.002) << "and then exact";
        EXPECT_FALSE(window.awaitingRasters());
    }
    cairo_surface_destroy(target);
}

TEST(Letterbox, BarsContinueTheSceneInsteadOfBlack) {
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    auto* backdrop = world.instantiate<Image>("backdrop");
    backdrop->setColor({0.8f, 0.4f, 0.2f, 1});
    backdrop->setSize(2208, 1242);
    // A 4:3 window: bars above and below the 16:9 canvas.
    cairo_surface_t* surface = nullptr;
    drawFrame(renderer, world, 800, 600, &surface);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto at = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    };
    const std::uint32_t bar = at(400, 5), scene = at(400, 300);
    EXPECT_GT((bar >> 16) & 0xff, 60u) << "the bar takes the scene's red";
    EXPECT_LT((bar >> 16) & 0xff, (scene >> 16) & 0xff) << "dimmed, so the play area still stands out";
    EXPECT_EQ(at(400, 595), bar);
    cairo_surface_destroy(surface);
}

TEST(WindowPlacement, ReadsBackWhatItWroteAndRefusesTheRest) {
    const SdlHost::Placement p{40, 60, 1280, 720, true};
    const SdlHost::Placement back = SdlHost::Placement::fromText(p.toText());
    EXPECT_EQ(back.x, 40);
    EXPECT_EQ(back.y, 60);
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 720);
    EXPECT_TRUE(back.maximized);
    for (const char* bad : {"", "1,2,3", "a,b,c,d,e", "0,0,1280,720,2", "0,0,1280,720,1,9", "0,0,320,180,0",
                            "0,0,1280,,0"}) {
        EXPECT_FALSE(SdlHost::Placement::fromText(bad).valid()) << bad;
    }
}

TEST(WindowPlacement, FitsTheDisplayAndNeverGoesBelowReadable) {
    struct Case {
        const char* what;
        SdlHost::Placement remembered;
        int usableW, usableH;
        int width, height, x, y;
    };
    const Case cases[] = {
        // A 1280×720 laptop: the window fits inside, 16:9, centred.
        {"first launch on a small screen", {}, 1280, 680, 1088, 612, 96, 34},
        {"first launch on 1080p", {}, 1920, 1050, 1680, 945, 120, 52},
        {"remembered size kept", {100, 80, 1000, 600, false}, 1920, 1050, 1000, 600, 100, 80},
        {"remembered on a bigger monitor, now off-screen", {3000, 2000, 1600, 900, false}, 1280, 680, 1280, 680, 0,
         0},
        {"tiny display still gets a readable window", {}, 600, 300, 640, 360, 0, 0},
    };
    for (const Case& c : cases) {
        const SdlHost::Placement p = SdlHost::fitPlacement(c.remembered, 0, 0, c.usableW, c.usableH);
        EXPECT_EQ(p.width, c.width) << c.what;
        EXPECT_EQ(p.height, c.height) << c.what;
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}

TEST(GroupFade, TheFramesAFadeWorksInAreHeldAroundFadesOnlyAndItLooksTheSameWithoutThem) {
    ArtDir art;
    Renderer::Options options = art.options();
    options.rasterWorker = true;
    Renderer window(options), pieces(art.options());
    FadingPopup popup;
    constexpr int W = 1104, H = 621;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    int frames = 0;
    // The share of the window the last frame repainted.
    double repainted = 0;
    auto frame = [&](float alpha) {
        popup.root->setAlpha(alpha);
        popup.spinner->setLocalEulerAngles({0, 0, 7.0f * static_cast<float>(++frames)});
        popup.world.tick(1.0 / 60);
        cairo_t* cr = cairo_create(target);
        repainted = 0;
        for (const Renderer::Box& b : window.drawChanges(popup.world, cr, W, H))
            repainted += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0) / (W * H);
        cairo_destroy(cr);
        cairo_surface_t* reference = nullptr;
        drawFrame(pieces, popup.world, W, H, &reference);
        const double share = differentShare(target, reference, 24);
        cairo_surface_destroy(reference);
        return share;
    };
    // The popup's art made once, as a game has it made ahead; then the screen alone for a while.
    for (int i = 0; i < 200 && (i < 2 || window.prefetching()); ++i) frame(1);
    popup.root->setActive(false);
    for (int i = 0; i < 70; ++i) frame(0);
    EXPECT_FALSE(window.holdsFadeFrames()) << "nothing is held for a fade that may never come";
    popup.root->setActive(true);

    // Announced, fading in, shown, fading out: whether the frames are there yet or not, every frame
    // looks like the pieces; while the popup only sits there (the spinner beneath still turning),
    // they are given back.
    window.prefetch(RasterPlan{});
    EXPECT_TRUE(window.holdsFadeFrames()) << "asked for as the popup is announced";
    for (float alpha : {0.05f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f, 1.0f})
        EXPECT_LT(frame(alpha), alpha > 0.9f ? 0.002 : 0.025) << "fading in, alpha " << alpha;
    for (int i = 0; i < 70; ++i) {
        frame(1);
        // Only the spinner: the popup's picture gives way to its pieces without repainting them.
        EXPECT_LT(repainted, 0.02) << "frame " << i << " after the fade";
    }
    EXPECT_FALSE(window.holdsFadeFrames()) << "a popup sitting still needs no fade frames";
    EXPECT_LT(frame(1), 0.002);
    for (float alpha : {0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.0f})
        EXPECT_LT(frame(alpha), alpha > 0.9f ? 0.002 : 0.025) << "fading out, alpha " << alpha;
    EXPECT_TRUE(window.holdsFadeFrames()) << "a fade asks for them itself";
    popup.root->setActive(false);
    for (int i = 0; i < 70; ++i) EXPECT_LT(frame(0), 0.002);
    EXPECT_FALSE(window.holdsFadeFrames());
    cairo_surface_destroy(target);
}

TEST(FadeFrames, AreMadeAheadZeroedAndGivenBackToTheSystem) {
    const std::size_t before = FadeFrames::bytesMapped();
    auto settles = [&](std::size_t expected) {
        // The helper gives pages back a moment later.
        for (int i = 0; i < 2000 && FadeFrames::bytesMapped() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FadeFrames::bytesMapped();
    };
    {
        FadeFrames frames;
        EXPECT_FALSE(frames.any());
        frames.request(300, 200);
        EXPECT_TRUE(frames.any());
        ASSERT_TRUE(frames.tryAcquire(300, 200, true));
        EXPECT_EQ(FadeFrames::bytesMapped() - before, 2u * 300 * 200 * 4);
        for (std::uint32_t* f : {frames.beneath(), frames.picture()}) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f[0], 0u);
            EXPECT_EQ(f[300 * 200 - 1], 0u);
            f[300 * 200 - 1] = 0xffffffffu;
        }
        EXPECT_EQ(frames.beneath()[300 * 200 - 1], 0xffffffffu) << "the two frames do not overlap";

        // Another window size: the old frames go back, the new ones are asked for.
        EXPECT_FALSE(frames.tryAcquire(400, 100));
        EXPECT_FALSE(frames.held());
        ASSERT_TRUE(frames.tryAcquire(400, 100, true));
        EXPECT_EQ(settles(before + 2u * 400 * 100 * 4) - before, 2u * 400 * 100 * 4);
        frames.release();
        EXPECT_FALSE(frames.any());
        EXPECT_EQ(settles(before), before);

        // Asked for and released before taken: nothing stays.
        frames.request(500, 500);
        frames.release();
        EXPECT_EQ(settles(before), before);
    }
    EXPECT_EQ(FadeFrames::bytesMapped(), before);
}

TEST(DrawChanges, ParticleDiscsBlendedStraightIntoTheFrameLookLikeCairosFills) {
    // Large and small, opaque and fading: an image target takes the coverage blend, a target of
    // another format still takes Cairo's path fills.
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    world.instantiate<Image>("back", "tile.svg")->setSize(2208, 1242);
    auto* coins = world.instantiate<ParticleEmitter>("coins");
    coins->setSize(1800, 1000);
    coins->setLocalPosition(37.3f, -11.6f);
    coins->setEmitArea({1600, 800});
    coins->setStartSize(8, 90);
    coins->setStartColor({1, 0.84f, 0.2f, 1});
    coins->setEndColor({0.2f, 0.5f, 1, 0.3f});
    coins->setLifetime(2);
    coins->burst(60);
    coins->simulate(0.7f);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1104, 621}, {2208, 1242}, {1280, 720}}) {
        auto frame = [&](cairo_format_t format) {
            cairo_surface_t* s = cairo_image_surface_create(format, w, h);
            cairo_t* cr = cairo_create(s);
            renderer.draw(world, cr, w, h);
            cairo_destroy(cr);
            cairo_surface_flush(s);
            return s;
        };
        cairo_surface_t* blended = frame(CAIRO_FORMAT_ARGB32);
        cairo_surface_t* filled = frame(CAIRO_FORMAT_RGB24);
        const int stride = cairo_image_surface_get_stride(blended);
        const unsigned char* a = cairo_image_surface_get_data(blended);
        const unsigned char* b = cairo_image_surface_get_data(filled);
        int largest = 0;
        long long off = 0, painted = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int d = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::size_t i = static_cast<std::size_t>(y) * stride + 4 * x + c;
                    d = std::max(d, std::abs(int(a[i]) - int(b[i])));
                }
                largest = std::max(largest, d);
                off += d > 24;
                const std::size_t i = static_cast<std::size_t>(y) * stride + 4 * x;
                painted += a[i + 2] > 0x80;  // coins are red-heavy over a blue back
            }
        }
        EXPECT_GT(painted, 1000) << w << "x" << h << ": the coins are drawn at all";
        // Cairo's arcs are polygons within a tenth of a pixel: an edge pixel here and there differs
        // by a few levels more than the screenshots allow; a disc half a pixel off would not.
        EXPECT_LE(largest, 40) << w << "x" << h;
        EXPECT_LT(off, painted / 500) << w << "x" << h;
        cairo_surface_destroy(blended);
        cairo_surface_destroy(filled);
    }
}

TEST(RasterCache, AWarmSpreadOverCallsMakesEveryPictureAndSkipsWhatWasDestroyed) {
    ArtDir art;
    Renderer renderer(art.options());
    World world;
    // A screen not shown: its art is what warming is for.
    auto* screen = world.instantiate<Object>("screen");
    std::vector<Image*> tiles;
    for (int i = 0; i < 24; ++i) {
        auto* tile = screen->addChild<Image>("tile" + std::to_string(i), "tile.svg");
        tile->setSize(100.0f + static_cast<float>(i), 100);
        tiles.push_back(tile);
    }
    screen->setActive(false);
    world.tick(1.0 / 60);
    constexpr int W = 1104, H = 621;
    EXPECT_TRUE(renderer.warmPart(world, W, H, 4));
    const std::size_t first = renderer.cachedRasters();
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, tiles.size()) << "one call makes only its share";
    // Destroyed in the middle of a round: the rest of the round passes it by.
    for (int i = 0; i < 24; i += 2) tiles[i]->destroy();
    world.tick(1.0 / 60);
    for (int i = 0; i < 3; ++i) renderer.warmPart(world, W, H, 4);
    EXPECT_GE(renderer.cachedRasters(), 12u) << "every tile left is made within the round";
    EXPECT_LE(renderer.cachedRasters(), first + 12u) << "and no destroyed one after it went";
    const std::size_t made = renderer.cachedRasters();
    for (int i = 0; i < 8; ++i) renderer.warmPart(world, W, H, 4);
    EXPECT_EQ(renderer.cachedRasters(), made) << "later rounds find everything made";
}
