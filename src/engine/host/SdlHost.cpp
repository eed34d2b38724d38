/*
 * Opens the game's window and drives the world frame by frame. The run loop turns SDL events into
 * canvas input, ticks the world, lets the renderer redraw what changed with Cairo, shows the
 * result and waits for the next frame's time. Pixels reach the screen by one of two ways chosen in
 * open: Cairo draws straight into the window's surface, or into a frame of its own that is copied
 * to a texture. The window's placement is tracked along the way so that it can be saved as text
 * and fitted to the display at the next start.
 */
#include "engine/host/SdlHost.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollView.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <charconv>
#include <string>

namespace engine {

// Owns the SDL and Cairo objects of one open window. It is created only once the video subsystem
// has started, so the destructor's SDL_QuitSubSystem balances that start.
struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool useWindowSurface = false;
    int textureW = 0;
    int textureH = 0;

    // The fallback path's own frame: a locked texture need not keep what was drawn into it last.
    cairo_surface_t* frame = nullptr;
    // Goes from the dependent objects to what they depend on: the texture belongs to the renderer,
    // the renderer to the window, and the window needs the video subsystem. The null checks let
    // open delete a half-built Impl when a later step fails.
    ~Impl() {
        if (frame != nullptr) cairo_surface_destroy(frame);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlHost::SdlHost() = default;
SdlHost::~SdlHost() { delete _impl; }

std::string SdlHost::Placement::toText() const {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height) +
           "," + (maximized ? "1" : "0");
}

// Reads exactly five whole numbers parted by commas, and returns a default placement, whose zero
// size makes it invalid, for other input. "10,20,1280,720,1" gives a maximised window of 1280 by
// 720 at 10,20. Negative positions are accepted, as a display may lie left of or above the main
// one.
SdlHost::Placement SdlHost::Placement::fromText(const std::string& text) {
    int values[5] = {};
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        // The last field runs to the end of the text, so a sixth value is refused: in
        // "10,20,1280,720,1,5" the fifth field is "1,5", parsing stops at its comma and ptr does
        // not reach last. An empty field has end equal to at and is refused too.
        const std::size_t end = i < 4 ? text.find(',', at) : text.size();
        if (end == std::string::npos || end == at) return {};
        const char* first = text.data() + at;
        const char* last = text.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, values[i]);
        if (ec != std::errc() || ptr != last) return {};
        at = end + 1;
    }
    Placement p{values[0], values[1], values[2], values[3], values[4] == 1};
    if (values[4] != 0 && values[4] != 1) return {};
    if (p.width < MIN_WIDTH || p.height < MIN_HEIGHT || p.width > 32768 || p.height > 32768) return {};
    return p;
}

// The width is tried first, and the height decides when the result is too tall. A usable area of
// 1920 by 1040 first gives 1728 by 972; 972 is over 936, nine tenths of the height, so the size
// becomes 1664 by 936 and the window sits 128 from the left and 52 from the top.
SdlHost::Placement SdlHost::defaultPlacement(int usableX, int usableY, int usableW, int usableH) {
    // Nine tenths of the usable area, 16:9, so the title bar and the desktop's edges stay in view.
    int w = std::max(MIN_WIDTH, usableW * 9 / 10);
    int h = w * 9 / 16;
    if (h > usableH * 9 / 10) {
        h = std::max(MIN_HEIGHT, usableH * 9 / 10);
        w = h * 16 / 9;
    }
    Placement p;
    p.width = w;
    p.height = h;
    // When the minimum size is larger than the usable area the margin would be negative; the floor
    // of 0 keeps the top left corner, and with it the title bar, in view.
    p.x = usableX + std::max(0, (usableW - w) / 2);
    p.y = usableY + std::max(0, (usableH - h) / 2);
    return p;
}

// Keeps the maximised flag and changes only size and position. The size must be settled first,
// because the allowed positions depend on it: a window 1280 wide remembered at x 2500 comes back
// at x 640 on an area 1920 wide that starts at 0.
SdlHost::Placement SdlHost::fitPlacement(Placement remembered, int usableX, int usableY, int usableW, int usableH) {
    if (!remembered.valid()) return defaultPlacement(usableX, usableY, usableW, usableH);
    Placement p = remembered;
    // The inner max keeps the upper bound from falling below the lower one on a small display,
    // which std::clamp does not allow.
    p.width = std::clamp(p.width, MIN_WIDTH, std::max(MIN_WIDTH, usableW));
    p.height = std::clamp(p.height, MIN_HEIGHT, std::max(MIN_HEIGHT, usableH));
    // Keep the window on the display: a monitor that went away must not leave it out of reach.
    p.x = std::clamp(p.x, usableX, std::max(usableX, usableX + usableW - p.width));
    p.y = std::clamp(p.y, usableY, std::max(usableY, usableY + usableH - p.height));
    return p;
}

bool SdlHost::open(const Options& options, std::string& error) {
    // A click that focuses the window is also a tap: players expect the first click to count.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is ours to fill: SDL would otherwise put a GL texture behind it, which on a
    // machine without a GPU (llvmpipe) costs several times the drawing. Native shared memory it is,
    // unless the player's environment says otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // The first display decides the placement: its usable area if SDL can tell it, else its full
    // bounds, else an assumed 1280 by 720.
    SDL_Rect usable{0, 0, 1280, 720};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        if (SDL_GetDisplayBounds(0, &usable) != 0) usable = {0, 0, 1280, 720};
    }
    _placement = fitPlacement(options.placement, usable.x, usable.y, usable.w, usable.h);
    _impl = new Impl();
    // With high DPI allowed, the window's size in SDL's coordinates can differ from its size in
    // pixels, which is why run scales pointer positions by pixelRatio.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (_placement.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    _impl->window = SDL_CreateWindow(options.title.c_str(), _placement.x, _placement.y, _placement.width,
                                     _placement.height, flags);
    if (_impl->window == nullptr) {
        error = SDL_GetError();
        delete _impl;
        _impl = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(_impl->window, MIN_WIDTH, MIN_HEIGHT);
    // Every pixel is drawn by Cairo, so the window's own surface is the cheapest way to the screen
    // (on X11 a shared-memory copy); a GPU renderer only adds a texture upload, and a software GL one
    // (llvmpipe) costs more than the drawing. The renderer stays as the fallback.
    if (SDL_Surface* surface = SDL_GetWindowSurface(_impl->window);
        surface != nullptr && SDL_BYTESPERPIXEL(surface->format->format) == 4 &&
        (surface->format->format == SDL_PIXELFORMAT_ARGB8888 || surface->format->format == SDL_PIXELFORMAT_RGB888)) {
        // The run loop wraps this surface's memory as a Cairo ARGB32 image without converting it.
        // That is why the test above accepts only four-byte formats with red, green and blue in
        // the same places; others go through the texture.
        _impl->useWindowSurface = true;
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, (options.firstColor >> 16) & 0xff, (options.firstColor >> 8) & 0xff,
                                options.firstColor & 0xff));
        SDL_UpdateWindowSurface(_impl->window);
        SDL_StartTextInput();
        return true;
    }
    // A renderer that waits for the display is tried first, then SDL's software one; open fails
    // only when neither can be made.
    _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (_impl->renderer == nullptr) _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (_impl->renderer == nullptr) {
        error = SDL_GetError();
        delete _impl;
        _impl = nullptr;
        return false;
    }
    // Text input stays on for the life of the window; run drops the text when no input field has
    // the focus.
    SDL_StartTextInput();
    return true;
}

// Without an open window it returns 0 at once, and onQuit is not called. Times are kept in
// performance counter ticks and turned into seconds or milliseconds by dividing by frequency.
long long SdlHost::run(World& world, const Renderer& renderer, const Callbacks& callbacks) {
    if (_impl == nullptr) return 0;
    long long frames = 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 framePeriod = static_cast<Uint64>(frequency / 60.0);
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 nextFrame = last;
    // Set while the window's content must be shown again in full, even if nothing was redrawn. It
    // starts true so that the first visible frame is sent whole.
    bool exposed = true;
    long long drawn = 0;
    SDL_Surface* ws_last = nullptr;
    double changedArea = 0;
    long long changedRects = 0;
    Uint64 drawTicks = 0, presentTicks = 0, tickTicks = 0;
    const Uint64 runStart = SDL_GetPerformanceCounter();
    // Counts ticks that come more than 25 ms after the one before. The first frame is left out,
    // and so are those of an idle screen, which are spaced 50 ms apart on purpose.
    long long lateFrames = 0;
    long long unchangedFrames = 0;
    // A minimised window changes nothing here and a maximised one only sets the flag, so position
    // and size stay those of the normal window, the ones to go back to when it is no longer
    // maximised.
    auto rememberPlacement = [&] {
        const Uint32 flags = SDL_GetWindowFlags(_impl->window);
        if ((flags & SDL_WINDOW_MINIMIZED) != 0) return;
        _placement.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        if (_placement.maximized) return;
        SDL_GetWindowPosition(_impl->window, &_placement.x, &_placement.y);
        SDL_GetWindowSize(_impl->window, &_placement.width, &_placement.height);
    };
    while (!_quit) {
        int outW = 0, outH = 0;
        // Sizes are read once per pass, before the events, so the pointer events handled in that
        // pass are mapped with the same fit. A resize among them counts from the next pass.
        outputSize(outW, outH);
        int winW = 0, winH = 0;
        SDL_GetWindowSize(_impl->window, &winW, &winH);
        // Pixels per window coordinate: a window 1280 wide with 2560 pixels across gives 2, so a
        // mouse at x 100 is at pixel 200 before the renderer maps it to the canvas.
        const float pixelRatio = winW > 0 ? static_cast<float>(outW) / static_cast<float>(winW) : 1.0f;
        const Renderer::Fit fit = renderer.fit(outW, outH);
        auto toCanvas = [&](float wx, float wy) { return renderer.toCanvas(fit, wx * pixelRatio, wy * pixelRatio); };

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    _quit = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // Touches arrive as finger events too; skip SDL's copies of them.
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    // Pointer 0 is the mouse; fingers are numbered from 1 so that the two do not
                    // mix.
                    world.input().queuePointer({0, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::DOWN : PointerPhase::UP,
                                                toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    world.input().pointerMove(toCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0);
                    break;
                case SDL_MOUSEWHEEL: {
                    if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                    int mx = 0, my = 0;
                    // The pointer's position is asked for separately, in window coordinates, so
                    // that the view under it is the one that scrolls.
                    SDL_GetMouseState(&mx, &my);
                    scrollAt(world, toCanvas(static_cast<float>(mx), static_cast<float>(my)),
                             e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1, e.wheel.x, e.wheel.y);
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION: {
                    const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::DOWN
                                               : e.type == SDL_FINGERUP ? PointerPhase::UP
                                                                        : PointerPhase::MOVE;
                    // Shortens SDL's 64-bit finger id to a small number: 1003 becomes 4. Down,
                    // motion and up of one finger carry the same SDL id, so they keep the same
                    // pointer here.
                    const int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
                    // Finger positions run from 0 to 1 across the window, so they are first made
                    // window coordinates, the form toCanvas takes: 0.5 in a window 1280 wide is
                    // 640.
                    world.input().queuePointer({id, phase, toCanvas(e.tfinger.x * static_cast<float>(winW),
                                                                    e.tfinger.y * static_cast<float>(winH))});
                    break;
                }
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                        world.input().queueKeyDown(Key::BACK);
                    } else if (e.key.keysym.sym == SDLK_F12) {
                        world.input().queueKeyDown(Key::F12);
                        if (callbacks.onScreenshotKey) callbacks.onScreenshotKey();
                    } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                        // A focused field takes Enter as submit. Otherwise the world gets the key,
                        // but only for the first press, since repeat is non-zero for the events
                        // SDL sends while a key is held.
                        auto* es = EventSystem::of(&world);
                        if (es != nullptr && es->focusedInputField() != nullptr) es->focusedInputField()->submit();
                        else if (e.key.repeat == 0) world.input().queueKeyDown(Key::ENTER);
                    } else if (e.key.keysym.sym == SDLK_SPACE) {
                        // Inside a text field a space is text (it arrives as text input).
                        auto* es = EventSystem::of(&world);
                        if ((es == nullptr || es->focusedInputField() == nullptr) && e.key.repeat == 0)
                            world.input().queueKeyDown(Key::SPACE);
                    } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                        if (auto* es = EventSystem::of(&world); es != nullptr && es->focusedInputField() != nullptr)
                            es->focusedInputField()->backspace();
                    }
                    break;
                case SDL_TEXTINPUT:
                    if (auto* es = EventSystem::of(&world); es != nullptr && es->focusedInputField() != nullptr)
                        es->focusedInputField()->insertText(e.text.text);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        // Minimising can bring a focus loss as well; the check makes the second
                        // event do nothing, so the world is told of a change only once.
                        if (!world.applicationPaused()) world.setApplicationPaused(true);
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                               e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        if (world.applicationPaused()) world.setApplicationPaused(false);
                    }
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                        exposed = true;
                    if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                        rememberPlacement();
                    break;
                default:
                    break;
            }
        }
        if (_quit) break;
        // A false from beforeFrame ends the run before this frame ticks, one from afterTick after
        // the tick but before drawing. Both leave by the same path as closing the window, onQuit
        // included.
        if (callbacks.beforeFrame && !callbacks.beforeFrame()) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        // The world is given the real time since the last tick, waiting included, so its speed
        // does not depend on the frame rate.
        const double dt = static_cast<double>(now - last) / frequency;
        // A frame more than half a period late is one the player sees stutter.
        if (frames > 0 && unchangedFrames <= 30 && dt > 1.5 / 60.0) ++lateFrames;
        last = now;
        world.tick(dt);
        tickTicks += SDL_GetPerformanceCounter() - now;
        ++frames;
        if (callbacks.afterTick && !callbacks.afterTick()) break;

        bool frameChanged = false;
        const Uint32 windowFlags = SDL_GetWindowFlags(_impl->window);
        const bool visible = (windowFlags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0 && outW > 0 && outH > 0;
        if (visible) {
            if (_impl->useWindowSurface) {
                // Fetched again for each visible frame, because SDL replaces the surface when the
                // window changes size and the old pointer is then no longer valid.
                SDL_Surface* ws = SDL_GetWindowSurface(_impl->window);
                // A new surface (after a resize) holds nothing yet.
                if (ws != ws_last) renderer.forgetFrame();
                ws_last = ws;
                std::vector<Renderer::Box> changed;
                // If the surface cannot be had or locked, nothing is drawn in this frame and
                // changed stays empty.
                if (ws != nullptr && (!SDL_MUSTLOCK(ws) || SDL_LockSurface(ws) == 0)) {
                    cairo_surface_t* surface = cairo_image_surface_create_for_data(
                        static_cast<unsigned char*>(ws->pixels), CAIRO_FORMAT_ARGB32, ws->w, ws->h, ws->pitch);
                    cairo_t* cr = cairo_create(surface);
                    const Uint64 drawStart = SDL_GetPerformanceCounter();
                    changed = renderer.drawChanges(world, cr, ws->w, ws->h);
                    drawTicks += SDL_GetPerformanceCounter() - drawStart;
                    // The Cairo image only borrows the surface's pixels, so it is finished and
                    // released before the surface is unlocked and shown.
                    cairo_destroy(cr);
                    cairo_surface_destroy(surface);
                    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
                    if (!changed.empty()) ++drawn;
                    frameChanged = !changed.empty();
                }
                if (ws != nullptr && (!changed.empty() || exposed)) {
                    const Uint64 presentStart = SDL_GetPerformanceCounter();
                    // Only what was redrawn goes to the screen: copying the whole frame costs more
                    // than drawing it when most of it stands still.
                    std::vector<SDL_Rect> rects;
                    for (const Renderer::Box& b : changed) {
                        // Boxes hold two corners, SDL wants a corner and a size: 10,20 to 110,70
                        // becomes 100 by 50 at 10,20. In a window of 1280 by 720 that adds about
                        // 0.005 to changedArea, which sums shares of the window.
                        rects.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
                        changedArea += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0) / (static_cast<double>(ws->w) * ws->h);
                    }
                    changedRects += static_cast<long long>(rects.size());
                    // After an expose the lost part of the window may lie outside the redrawn
                    // boxes, so the whole surface is sent.
                    if (exposed) {
                        SDL_UpdateWindowSurface(_impl->window);
                    } else {
                        SDL_UpdateWindowSurfaceRects(_impl->window, rects.data(), static_cast<int>(rects.size()));
                    }
                    presentTicks += SDL_GetPerformanceCounter() - presentStart;
                    // Cleared only once something was really shown; an expose that comes while the
                    // window is hidden or minimised waits for the next visible frame.
                    exposed = false;
                }
            } else {
                const bool fits = _impl->texture != nullptr && _impl->textureW == outW && _impl->textureH == outH;
                // Texture and Cairo frame are replaced together when the output size changes. The
                // new ones hold no earlier picture, so the renderer must forget its last frame
                // instead of redrawing only the differences.
                if (!fits) {
                    if (_impl->texture != nullptr) SDL_DestroyTexture(_impl->texture);
                    if (_impl->frame != nullptr) cairo_surface_destroy(_impl->frame);
                    _impl->texture = SDL_CreateTexture(_impl->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_STREAMING, std::max(1, outW), std::max(1, outH));
                    _impl->frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, outW), std::max(1, outH));
                    _impl->textureW = outW;
                    _impl->textureH = outH;
                    renderer.forgetFrame();
                }
                cairo_t* cr = cairo_create(_impl->frame);
                const Uint64 drawStart = SDL_GetPerformanceCounter();
                const std::vector<Renderer::Box> changed = renderer.drawChanges(world, cr, outW, outH);
                drawTicks += SDL_GetPerformanceCounter() - drawStart;
                cairo_destroy(cr);
                if (!changed.empty()) ++drawn;
                frameChanged = !changed.empty();
                if (_impl->texture != nullptr && (!changed.empty() || exposed)) {
                    const Uint64 presentStart = SDL_GetPerformanceCounter();
                    // Cairo may hold back drawing, so it must be flushed before the pixels are
                    // read directly.
                    cairo_surface_flush(_impl->frame);
                    const unsigned char* pixels = cairo_image_surface_get_data(_impl->frame);
                    const int pitch = cairo_image_surface_get_stride(_impl->frame);
                    for (const Renderer::Box& b : changed) {
                        const SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
                        // The source pointer is moved to the box's first pixel: with a pitch of
                        // 5120 bytes, a box at 10,20 starts at 20 * 5120 + 10 * 4 = 102440. The
                        // pitch stays that of the full frame, so the copy steps from row to row
                        // correctly.
                        SDL_UpdateTexture(_impl->texture, &r, pixels + static_cast<std::ptrdiff_t>(b.y0) * pitch + b.x0 * 4, pitch);
                    }
                    // The whole texture is drawn even for a small change, since a renderer's back
                    // buffer need not keep its content after it was presented. The texture does
                    // keep the parts that were not updated.
                    SDL_RenderClear(_impl->renderer);
                    SDL_RenderCopy(_impl->renderer, _impl->texture, nullptr, nullptr);
                    SDL_RenderPresent(_impl->renderer);
                    presentTicks += SDL_GetPerformanceCounter() - presentStart;
                    exposed = false;
                }
            }
        }

        // Pace to 60 frames a second whatever the display does (software renderers have no vsync);
        // a late frame starts the next period from now instead of rushing to catch up. A screen that
        // has shown no change for half a second ticks at 20 frames a second until it changes again,
        // and any input wakes it at once, so a tap is answered as fast as ever.
        unchangedFrames = frameChanged ? 0 : unchangedFrames + 1;
        const bool idle = unchangedFrames > 30;
        // The next time is counted from the last planned one, not from now, so small errors in
        // waiting do not add up.
        nextFrame += idle ? 3 * framePeriod : framePeriod;
        const Uint64 after = SDL_GetPerformanceCounter();
        if (nextFrame < after) {
            nextFrame = after;
        } else {
            const double waitMs = static_cast<double>(nextFrame - after) * 1000.0 / frequency;
            if (idle && waitMs >= 1.0) {
                // Passing no event leaves the one that arrived in the queue, where the poll at the
                // top of the loop finds it. Moving nextFrame to now drops the rest of the idle
                // period.
                if (SDL_WaitEventTimeout(nullptr, static_cast<int>(waitMs)) == 1) nextFrame = SDL_GetPerformanceCounter();
            } else if (waitMs >= 1.0) {
                // The cast cuts 16.7 ms to 16, so the loop wakes slightly early; the missing
                // fraction is still in nextFrame and lengthens the next wait.
                SDL_Delay(static_cast<Uint32>(waitMs));
            }
        }
    }
    // A last reading for the caller, who may save placement() after the run. Nothing changes if
    // the window is minimised at that moment.
    rememberPlacement();
    // Average milliseconds per frame, 0 when there were none. Drawing time includes the
    // drawChanges calls that found nothing to redraw, though it is divided only by the frames that
    // were drawn.
    auto msPer = [&](Uint64 ticks, long long n) {
        return n > 0 ? static_cast<double>(ticks) * 1000.0 / frequency / static_cast<double>(n) : 0.0;
    };
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - runStart) / frequency;
    Log::info("window: {} frames in {:.1f} s ({:.1f} a second, {} late), {} of them drawn; per frame {:.2f} ms "
              "update, per drawn frame {:.2f} ms drawing and {:.2f} ms showing",
              frames, seconds, seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, lateFrames, drawn,
              msPer(tickTicks, frames), msPer(drawTicks, drawn), msPer(presentTicks, drawn));
    Log::debug("window: {:.2f} of the window and {:.1f} rectangles sent per drawn frame", drawn > 0 ? changedArea / drawn : 0.0,
               drawn > 0 ? static_cast<double>(changedRects) / drawn : 0.0);
    if (callbacks.onQuit) callbacks.onQuit();
    return frames;
}

// Reads the live surface or renderer, so the result follows a resize. Both values are set to 0
// first and stay so when there is nothing to measure, which run takes as not visible.
void SdlHost::outputSize(int& width, int& height) const {
    width = height = 0;
    if (_impl == nullptr) return;
    if (_impl->useWindowSurface) {
        if (SDL_Surface* ws = SDL_GetWindowSurface(_impl->window)) {
            width = ws->w;
            height = ws->h;
        }
    } else if (_impl->renderer != nullptr) {
        SDL_GetRendererOutputSize(_impl->renderer, &width, &height);
    }
}

// Goes through what lies under the pointer in the order raycastAll gives it and climbs from each
// hit through its parents. The first ScrollView met takes the whole movement, so a view nested in
// another is reached before the outer one. One notch up is a wheelY of 1 and scrolls by -240
// canvas units, or by 240 when direction is -1.
void SdlHost::scrollAt(World& world, Vec2 canvasPoint, int direction, float wheelX, float wheelY) {
    auto* es = EventSystem::of(&world);
    if (es == nullptr) return;
    // One notch moves the content about a tile's width.
    constexpr float kPixelsPerNotch = 240;
    for (Object* hit : es->raycastAll(canvasPoint)) {
        for (Object* o = hit; o != nullptr; o = o->parent()) {
            if (auto* view = dynamic_cast<ScrollView*>(o)) {
                // Wheel up / right shows what lies above / to the right: the content moves the other way.
                view->scrollBy({-wheelX * kPixelsPerNotch * static_cast<float>(direction),
                                -wheelY * kPixelsPerNotch * static_cast<float>(direction)});
                return;
            }
        }
    }
}

// Does nothing before a successful open. A minimised window is restored first, since there is
// otherwise nothing on the screen to bring forward.
void SdlHost::raise() {
    if (_impl == nullptr || _impl->window == nullptr) return;
    if ((SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(_impl->window);
    SDL_RaiseWindow(_impl->window);
}

// No parent window is passed, so it works before open or after it has failed. The call returns
// only when the player closes the box.
void SdlHost::showMessage(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

}  // namespace engine
