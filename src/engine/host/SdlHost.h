#pragma once

#include "engine/host/Renderer.h"

#include <functional>
#include <string>

namespace engine {

class World;

// The desktop window: landscape, resizable, the reference canvas letterboxed into it. Mouse and touch
// become pointer samples in canvas points, Esc (and the Android back key) the back key, focus loss and
// minimising pause the application, closing the window quits.
class SdlHost {
public:
    struct Options {
        int width = 1472;
        int height = 828;
        std::string title = "Velmora Keno";
    };

    SdlHost();
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // False (with the reason) when there is no display to open a window on.
    bool open(const Options& options, std::string& error);

    struct Callbacks {
        // Called once per frame before the world ticks; return false to quit.
        std::function<bool()> beforeFrame;
        // Called once per frame after the world ticked, before drawing; return false to quit.
        std::function<bool()> afterTick;
        // F12: the host asks for a screenshot of the current frame.
        std::function<void()> onScreenshotKey;
        // The window was closed (or the OS asked the program to quit).
        std::function<void()> onQuit;
    };
    // Runs frames until quit; returns the number of frames run.
    long long run(World& world, const Renderer& renderer, const Callbacks& callbacks);
    void requestQuit() { _quit = true; }

private:
    struct Impl;
    Impl* _impl = nullptr;
    bool _quit = false;
};

}  // namespace engine
