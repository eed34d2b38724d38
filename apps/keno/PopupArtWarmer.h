#pragma once

#include "engine/Event.h"
#include "engine/host/Rasterize.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace engine {
class Renderer;
}

// Popups are built when they open, so nothing of theirs is on screen to rasterise ahead. This builds
// each popup's layout once away from the world (no awake, no events: a layout and nothing else),
// under a stand-in of the popup manager's frame, and learns what it shows. What fits the raster cache
// is made ahead at once; the rest is asked for the moment the popup is asked to open, a frame before
// it is built, while its fade-in starts from nothing.
// Bonus games are learnt the same way, with the pictures they swap in as they play; theirs is asked
// for when the red-ball banner announces one, two seconds before it opens. Nothing of theirs is made
// before that: a game's full-screen art would only push out what the table shows.
class PopupArtWarmer {
public:
    explicit PopupArtWarmer(const engine::Renderer& renderer);

    // One popup or bonus game a call, so that a frame pays for one layout; false once every one has
    // been seen.
    bool warmNext(int width, int height);

private:
    // What a bonus game's layout shows, and what it shows later on the same images.
    engine::RasterPlan planBonusGame(const std::string& path, int width, int height) const;

    const engine::Renderer& _renderer;
    std::size_t _next = 0;
    std::size_t _nextGame = 0;
    int _width = 0;
    int _height = 0;
    std::unordered_map<std::string, engine::RasterPlan> _plans;
    engine::ScopedConnection _loadRequested;
};
