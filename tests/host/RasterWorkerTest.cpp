// Art and text made ahead on the renderer's worker thread: the same pixels as made in the frame, and
// a screen that shows before its rasters are done still draws right.
#include "engine/World.h"
#include "engine/host/RasterWorker.h"
#include "engine/host/Renderer.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace engine;

namespace {

struct Fixture {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("keno-raster-worker-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    World world;
    CanvasGroup* group = nullptr;
    Label* text = nullptr;

    Fixture() {
        std::filesystem::create_directories(dir);
        // Gradients, curves and transparency: everything that could come out differently elsewhere.
        std::ofstream(dir / "panel.svg")
            << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="130" height="80"><defs>)svg"
               R"svg(<linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff0a0"/>)svg"
               R"svg(<stop offset="1" stop-color="#d98c00"/></linearGradient></defs>)svg"
               R"svg(<rect x="3" y="3" width="124" height="74" rx="12" fill="url(#g)"/>)svg"
               R"svg(<circle cx="65" cy="40" r="20" fill="#3050c0" fill-opacity="0.6"/></svg>)svg";
        std::ofstream(dir / "empty.svg")
            << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)svg";
        group = world.instantiate<CanvasGroup>("popup");
        auto* panel = group->addChild<Image>("panel", "panel.svg");
        panel->setSize(900, 560);
        auto* tinted = group->addChild<Image>("tinted", "panel.svg");
        tinted->setSize(300, 180);
        tinted->setLocalPosition(-600, 300);
        tinted->setColor({0.4f, 1, 0.6f, 1});
        tinted->setMaterial("Greyscale");
        auto* hitArea = group->addChild<Image>("hit", "empty.svg");
        hitArea->setSize(400, 400);
        text = group->addChild<Label>("title", "Daily <color=#ffd34d>Goals</color>");
        text->setSize(700, 120);
        text->setFontSize(64);
        text->setBold(true);
        text->setLocalPosition(0.3f, 180.6f);
        auto* plain = group->addChild<Label>("body", "Play 5 rounds in any room");
        plain->setSize(800, 90);
        plain->setFontSize(40);
        plain->setLocalPosition(0, -150);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }

    Renderer::Options options(bool worker) const {
        Renderer::Options o;
        o.rasterCacheBytes = 64u << 20;
        o.resolveArt = [d = dir](const std::string& sprite) { return (d / sprite).string(); };
        o.rasterWorker = worker;
        return o;
    }
};

constexpr int W = 1104, H = 621;

struct Frame {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    ~Frame() { cairo_surface_destroy(surface); }
    void draw(const Renderer& r, const World& w) {
        cairo_t* cr = cairo_create(surface);
        r.draw(w, cr, W, H);
        cairo_destroy(cr);
    }
    void drawChanges(const Renderer& r, const World& w) {
        cairo_t* cr = cairo_create(surface);
        r.drawChanges(w, cr, W, H);
        cairo_destroy(cr);
    }
    bool operator==(const Frame& o) const {
        cairo_surface_flush(surface);
        cairo_surface_flush(o.surface);
        return std::memcmp(cairo_image_surface_get_data(surface), cairo_image_surface_get_data(o.surface),
                           static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * H) == 0;
    }
};

void waitForWorker(const Renderer& r) {
    // Not a timing check: only so that the draw below takes what the worker made. Finished rasters
    // count as in flight until they join the cache, which an empty prefetch lets them do.
    for (int i = 0; i < 2000; ++i) {
        r.prefetch(RasterPlan{});
        if (r.rastersInFlight() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

TEST(RasterWorker, MakesTheSamePixelsAsTheFrameWould) {
    Fixture f;
    Renderer inFrame(f.options(false));
    Frame expected;
    expected.draw(inFrame, f.world);

    // Made ahead while the screen is still hidden, then shown.
    Renderer ahead(f.options(true));
    f.group->setActive(false);
    EXPECT_TRUE(ahead.warm(f.world, W, H));
    EXPECT_GT(ahead.rastersInFlight(), 0u) << "art and text of the hidden screen go to the worker";
    waitForWorker(ahead);
    f.group->setActive(true);
    Frame shown;
    shown.draw(ahead, f.world);
    EXPECT_TRUE(shown == expected);
}

TEST(RasterWorker, AScreenShownBeforeItsRastersAreDoneDrawsRight) {
    Fixture f;
    Renderer inFrame(f.options(false));
    Frame expected;
    expected.draw(inFrame, f.world);

    // Shown the moment it is queued: the frame takes what is done, waits for what is being made and
    // makes the rest itself.
    Renderer ahead(f.options(true));
    ahead.warm(f.world, W, H);
    Frame drawn;
    drawn.draw(ahead, f.world);
    EXPECT_TRUE(drawn == expected);

    // Fading in from nothing: the faint first frames may leave pieces out while the worker makes
    // them; once the screen is plainly visible it is whole.
    Renderer fading(f.options(true));
    Frame window;
    f.group->setAlpha(0.02f);
    window.drawChanges(fading, f.world);
    f.group->setAlpha(1);
    window.drawChanges(fading, f.world);
    EXPECT_TRUE(window == expected);
    EXPECT_EQ(fading.rastersInFlight(), 0u) << "nothing is left waiting once it is drawn";
}

TEST(RasterWorker, ANumberCountingIsLaidOutOnTheWorkerAndComesToRestOnItsLastValue) {
    // A win's "+N" and the coin counter change every frame: the value shown last stands in while the
    // worker lays out the next, and the frame comes to rest on the right one with nothing else
    // changing. Words are never stood in for.
    Fixture f;
    auto* count = f.group->addChild<Label>("count", "+100");
    count->setSize(600, 120);
    count->setFontSize(80);
    count->setLocalPosition(0, 20);
    Renderer inFrame(f.options(false)), window(f.options(true));
    Frame shown;
    shown.drawChanges(window, f.world);
    waitForWorker(window);
    struct Case {
        Label* label;
        const char* text;
        bool standIn;
    };
    for (const Case& c :
         {Case{count, "+1,250", true}, Case{f.text, "Daily <color=#ffd34d>Gifts</color>", false},
          Case{count, "+2,500", true}}) {
        c.label->setText(c.text);
        Frame expected;
        expected.draw(inFrame, f.world);
        shown.drawChanges(window, f.world);
        EXPECT_EQ(window.rastersInFlight() > 0, c.standIn) << c.text;
        if (!c.standIn) {
            EXPECT_TRUE(shown == expected) << c.text;
        }
        waitForWorker(window);
        shown.drawChanges(window, f.world);
        EXPECT_TRUE(shown == expected) << c.text;
    }

    // Counting on while the worker is still behind: the latest value it has made is shown, not the
    // first, and the count moves on at the worker's pace. (The jump is off the pace the count moved
    // at, so the value was not made ahead.)
    count->setText("+2,501");
    shown.drawChanges(window, f.world);
    waitForWorker(window);
    count->setText("+2,950");
    shown.drawChanges(window, f.world);
    count->setText("+2,501");
    Frame behind;
    behind.draw(inFrame, f.world);
    EXPECT_TRUE(shown == behind) << "the newest value made stands in";

    // Growing from nothing, a count's first values are specks that wait for the worker like faint
    // pieces, and stand in for the next once made.
    auto* rising = f.group->addChild<Label>("rising", "+21");
    rising->setSize(600, 120);
    rising->setFontSize(80);
    rising->setLocalPosition(0, -300);
    rising->setLocalScale(0.02f);
    shown.drawChanges(window, f.world);
    EXPECT_TRUE(window.awaitingRasters());
    waitForWorker(window);
    rising->setLocalScale(0.5f);
    rising->setText("+42");
    shown.drawChanges(window, f.world);
    EXPECT_GT(window.rastersInFlight(), 0u);
    waitForWorker(window);
    Frame expected;
    expected.draw(inFrame, f.world);
    for (int i = 0; i < 3; ++i) {
        // Frames pass: a scale that holds still is drawn exact again.
        f.world.tick(1.0 / 60);
        shown.drawChanges(window, f.world);
    }
    EXPECT_TRUE(shown == expected);
}

TEST(RasterWorker, QueuesEachKeyOnceAndHandsBackWhatItWasAskedFor) {
    Fixture f;
    RasterWorker worker("DejaVu Sans");
    ArtRequest art;
    art.file = (f.dir / "panel.svg").string();
    art.width = 260;
    art.height = 160;
    ArtRequest missing = art;
    missing.file = (f.dir / "empty.svg").string();
    EXPECT_TRUE(worker.request(art.key(), art, false));
    EXPECT_FALSE(worker.request(art.key(), art, true)) << "already asked for";
    EXPECT_TRUE(worker.request(missing.key(), missing, false));

    std::vector<RasterWorker::Done> done;
    for (int i = 0; i < 2000 && done.size() < 2; ++i) {
        for (RasterWorker::Done& d : worker.takeFinished()) done.push_back(std::move(d));
        if (done.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(done.size(), 2u) << "each key made once";
    for (const RasterWorker::Done& d : done) {
        if (d.key == art.key()) {
            EXPECT_EQ(cairo_image_surface_get_width(d.surface.get()), 260);
            EXPECT_FALSE(d.blank);
        } else {
            EXPECT_EQ(d.key, missing.key());
            EXPECT_TRUE(d.blank) << "transparent art is known as such";
        }
    }
    EXPECT_EQ(worker.inFlight(), 0u);
    EXPECT_FALSE(worker.claim("svg|never asked").has_value());
}

TEST(RasterWorker, AHeldFirstScreenShowsOnlyOnceItIsWholeAndNeverHoldsForLong) {
    Fixture f;
    Renderer inFrame(f.options(false));
    Frame expected;
    expected.draw(inFrame, f.world);
    Renderer bare(f.options(false));
    World nothing;
    Frame background;
    background.draw(bare, nothing);

    // While its art is being made the window shows the bare background, not half a screen...
    Renderer held(f.options(true));
    held.holdUntilWhole();
    Frame window;
    window.drawChanges(held, f.world);
    EXPECT_TRUE(window == background);
    // ...and the screen whole once the worker has it.
    waitForWorker(held);
    window.drawChanges(held, f.world);
    EXPECT_TRUE(window == expected);

    // A screen whose art keeps coming (a new text every frame) is not held for more than a moment.
    Renderer busy(f.options(true));
    busy.holdUntilWhole();
    Frame other;
    for (int i = 0; i < 40; ++i) {
        f.text->setText("Round " + std::to_string(i));
        other.drawChanges(busy, f.world);
    }
    Frame whole;
    whole.draw(inFrame, f.world);
    EXPECT_TRUE(other == whole);
}

TEST(RasterWorker, ANumberRollingThroughValuesHasItsNextValueMadeAhead) {
    Fixture f;
    Renderer renderer(f.options(true)), plain(f.options(false));
    auto* amount = f.world.instantiate<Label>("amount");
    amount->setSize(600, 200);
    amount->setFontSize(60);
    Frame window;
    auto show = [&](const char* text) {
        amount->setText(text);
        window.drawChanges(renderer, f.world);
    };
    struct Case {
        const char* before;
        const char* now;
        const char* next;
    };
    for (const Case& c : {Case{"+1,000", "+2,000", "+3,000"},
                          Case{"YOU WON\n10", "YOU WON\n25", "YOU WON\n40"}, Case{"998", "999", "1000"}}) {
        show(c.before);
        waitForWorker(renderer);
        show(c.now);
        EXPECT_GT(renderer.rastersInFlight(), 0u) << c.next << " is asked for";
        waitForWorker(renderer);
        show(c.next);
        Frame exact;
        exact.draw(plain, f.world);
        EXPECT_TRUE(window == exact) << c.next << " was there when it showed";
    }
    // Text that is not a number moving on asks for nothing.
    show("Round 1");
    waitForWorker(renderer);
    show("Level 2");
    EXPECT_EQ(renderer.rastersInFlight(), 0u);
    Frame whole;
    whole.draw(plain, f.world);
    EXPECT_TRUE(window == whole);
}
