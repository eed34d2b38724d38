#pragma once

#include <cstddef>

namespace engine {
class Renderer;
}

// Popups are built when they open, so nothing of theirs is on screen to rasterise ahead. This builds
// each popup's layout once away from the world (no awake, no events: a layout and nothing else),
// under a stand-in of the popup manager's frame, and hands it to the renderer to make its art
// before the player first opens it.
class PopupArtWarmer {
public:
    // One popup a call, so that a frame pays for one layout; false once every popup has been seen.
    bool warmNext(const engine::Renderer& renderer, int width, int height);

private:
    std::size_t _next = 0;
};
