#pragma once

#include "engine/host/Renderer.h"

#include <functional>
#include <cstdint>
#include <string>

namespace engine {

class World;

// The desktop window: landscape, resizable, the reference canvas letterboxed into it. Mouse and touch
// become pointer samples in canvas points, Esc (and the Android back key) the back key, focus loss and
// minimising pause the application, closing the window quits. Frames are paced to 60 a second; a
// frame that would look like the last one is not drawn, and a minimised window draws nothing.
class SdlHost {
public:
    // Where the window is and how big; the host reads one back when it closes so the game can open
    // the next time the way the player left it.
    struct Placement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool maximized = false;
        bool valid() const { return width > 0 && height > 0; }
        // "x,y,width,height,maximised" for a preference; fromText gives an invalid placement for
        // anything else.
        std::string toText() const;
        static Placement fromText(const std::string& text);
    };

    struct Options {
        // Invalid: the largest 16:9 size that fits the display's usable area with a margin.
        Placement placement;
        std::string title = "Velmora Keno";
        // What the window shows before the first frame is drawn (0xRRGGBB): the loading screen's own
        // colour rather than black.
        std::uint32_t firstColor = 0x12165a;
    };
    // Below this the board's numbers stop being readable.
    static constexpr int MIN_WIDTH = 640;
    static constexpr int MIN_HEIGHT = 360;
    // The window size an unremembered window opens at on a display with that usable area.
    static Placement defaultPlacement(int usableX, int usableY, int usableW, int usableH);
    // A remembered placement kept on a display with that usable area (it may have shrunk since).
    static Placement fitPlacement(Placement remembered, int usableX, int usableY, int usableW, int usableH);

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
    // The drawable size in pixels (0 × 0 before open).
    void outputSize(int& width, int& height) const;
    // Brings the window to the front (restoring it when minimised), for a second start of the game.
    void raise();
    // A modal message box of its own, for when there is no game window to speak through.
    static void showMessage(const std::string& title, const std::string& text);
    // The window's normal (not maximised) geometry and its maximised flag, as last seen.
    Placement placement() const { return _placement; }

private:
    void scrollAt(World& world, Vec2 canvasPoint, int direction, float wheelX, float wheelY);

    struct Impl;
    Impl* _impl = nullptr;
    bool _quit = false;
    Placement _placement;
};

}  // namespace engine
