// A room's bonus game is learnt while the loading screen shows and its art is asked for when the
// red-ball banner announces it: the game then opens with what it shows, and the pictures it swaps in
// later, already made; one opened before the art is done still draws right.
#include "PopupArtWarmer.h"
#include "app/ContentDirectory.h"
#include "app/GameContent.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/host/Renderer.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGame.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int W = 1104, H = 621;

engine::Renderer::Options options(bool worker) {
    engine::Renderer::Options o;
    o.rasterCacheBytes = 64u << 20;
    o.resolveArt = [](const std::string& sprite) {
        return ContentDirectory::join(std::string(KENO_SOURCE_DIR) + "/content", sprite.c_str());
    };
    o.rasterWorker = worker;
    return o;
}

void waitForPrefetch(const engine::Renderer& r) {
    // Not a timing check: only so that what follows finds what the worker was asked for first (the
    // popups' art made only in case may still be under way).
    for (int i = 0; i < 4000 && r.prefetching(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct Frame {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    ~Frame() { cairo_surface_destroy(surface); }
    void draw(const engine::Renderer& r, const engine::World& w, bool changesOnly = false) {
        cairo_t* cr = cairo_create(surface);
        if (changesOnly)
            r.drawChanges(w, cr, W, H);
        else
            r.draw(w, cr, W, H);
        cairo_destroy(cr);
    }
    bool operator==(const Frame& o) const {
        cairo_surface_flush(surface);
        cairo_surface_flush(o.surface);
        return std::memcmp(cairo_image_surface_get_data(surface), cairo_image_surface_get_data(o.surface),
                           static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * H) == 0;
    }
};

class BonusArt : public ::testing::Test {
protected:
    GameContent content;
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs{&prefs};
    engine::World world;
    engine::Renderer renderer{options(true)};

    void SetUp() override {
        std::vector<std::string> errors;
        engine::Log::Sink previous = engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        const bool loaded = GameContent::load(std::string(KENO_SOURCE_DIR) + "/content", content, errors);
        engine::Log::setSink(std::move(previous));
        ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
        world.instantiate<velmora::system::PopupManager>(content.popups);
    }

    const MiniGameContext& room(const std::string& name) const {
        for (const LocationContext& l : content.locations) {
            if (l.displayName() == name) return l.miniGame();
        }
        ADD_FAILURE() << "no room " << name;
        return content.locations.front().miniGame();
    }

    // The game as its fade-in's first frame shows it: too faint to miss a piece whose art is not
    // made yet, so such a piece is left out and the renderer says it awaits rasters.
    static void faint(MiniGame& game) { game.canvasGroup()->setAlpha(0.02f); }
};

TEST_F(BonusArt, TheBannerAsksForTheGamesArtAndItOpensWithEveryLookMade) {
    PopupArtWarmer warmer(renderer);
    for (int i = 0; i < 200 && warmer.warmNext(W, H); ++i) {
    }

    for (const char* name : {"Caravan", "Old Grove", "Hrodijord", "Omega Centauri"}) {
        SCOPED_TRACE(name);
        const MiniGameContext& context = room(name);
        MiniGame::announce(context);
        EXPECT_TRUE(renderer.prefetching()) << "the announcement queues the game's art";
        waitForPrefetch(renderer);

        MiniGame::open(context, [](int) {});
        MiniGame* game = MiniGame::instance();
        ASSERT_NE(game, nullptr);
        ASSERT_FALSE(game->laterLooks().empty());
        faint(*game);
        Frame frame;
        frame.draw(renderer, world, true);
        EXPECT_FALSE(renderer.awaitingRasters()) << "the open game waits for none of its art";
        for (const MiniGame::LaterLook& look : game->laterLooks()) {
            look.image->setSprite(look.sprite);
            frame.draw(renderer, world, true);
            EXPECT_FALSE(renderer.awaitingRasters()) << look.sprite << " was not made ahead";
            // Bouncing through it: its size moves from one drawn frame to the next.
            for (float s : {1.02f, 1.08f, look.bounce}) {
                if (look.bounce <= 1) break;
                look.image->setLocalScale({s, s, 1});
                world.advanceFrames(1);
                faint(*game);
                frame.draw(renderer, world, true);
                EXPECT_FALSE(renderer.awaitingRasters()) << look.sprite << " at scale " << s << " was not made ahead";
            }
            look.image->setLocalScale({1, 1, 1});
        }
        game->close();
        world.advanceFrames(1);
    }
}

TEST_F(BonusArt, AGameUnannouncedOrOpenedBeforeItsArtIsDoneDrawsRight) {
    const MiniGameContext& context = room("Caravan");
    // Unannounced, its faint first frame leaves out what is not made yet (and so shows the check
    // above can fail).
    MiniGame::open(context, [](int) {});
    ASSERT_NE(MiniGame::instance(), nullptr);
    faint(*MiniGame::instance());
    Frame unannounced;
    unannounced.draw(renderer, world, true);
    EXPECT_TRUE(renderer.awaitingRasters());
    MiniGame::instance()->close();
    world.advanceFrames(1);

    // Announced and opened at once, then shown whole: what is done is taken, what is being made
    // waited for, the rest made in the frame; the same pixels as a renderer that makes everything.
    engine::Renderer ahead{options(true)};
    PopupArtWarmer warmer(ahead);
    for (int i = 0; i < 200 && warmer.warmNext(W, H); ++i) {
    }
    MiniGame::announce(context);
    MiniGame::open(context, [](int) {});
    ASSERT_NE(MiniGame::instance(), nullptr);
    MiniGame::instance()->canvasGroup()->setAlpha(1);
    Frame early;
    early.draw(ahead, world);
    engine::Renderer inFrame(options(false));
    Frame expected;
    expected.draw(inFrame, world);
    EXPECT_TRUE(early == expected);
}

}  // namespace
