#include "engine/host/SdlHost.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/InputField.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>

namespace engine {

struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0;
    int textureH = 0;

    ~Impl() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlHost::SdlHost() = default;
SdlHost::~SdlHost() { delete _impl; }

bool SdlHost::open(const Options& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    _impl = new Impl();
    _impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                     options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (_impl->window == nullptr) {
        error = SDL_GetError();
        delete _impl;
        _impl = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(_impl->window, 480, 270);
    _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (_impl->renderer == nullptr) _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (_impl->renderer == nullptr) {
        error = SDL_GetError();
        delete _impl;
        _impl = nullptr;
        return false;
    }
    SDL_StartTextInput();
    return true;
}

long long SdlHost::run(World& world, const Renderer& renderer, const Callbacks& callbacks) {
    if (_impl == nullptr) return 0;
    long long frames = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!_quit) {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(_impl->renderer, &outW, &outH);
        int winW = 0, winH = 0;
        SDL_GetWindowSize(_impl->window, &winW, &winH);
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
                    world.input().queuePointer({0, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::DOWN : PointerPhase::UP,
                                                toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    world.input().pointerMove(toCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION: {
                    const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::DOWN
                                               : e.type == SDL_FINGERUP ? PointerPhase::UP
                                                                        : PointerPhase::MOVE;
                    const int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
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
                        world.input().queueKeyDown(Key::ENTER);
                        if (auto* es = EventSystem::of(&world); es != nullptr && es->focusedInputField() != nullptr)
                            es->focusedInputField()->submit();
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
                        if (!world.applicationPaused()) world.setApplicationPaused(true);
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                               e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        if (world.applicationPaused()) world.setApplicationPaused(false);
                    }
                    break;
                default:
                    break;
            }
        }
        if (_quit) break;
        if (callbacks.beforeFrame && !callbacks.beforeFrame()) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / frequency;
        last = now;
        world.tick(dt);
        ++frames;
        if (callbacks.afterTick && !callbacks.afterTick()) break;

        if (_impl->texture == nullptr || _impl->textureW != outW || _impl->textureH != outH) {
            if (_impl->texture != nullptr) SDL_DestroyTexture(_impl->texture);
            _impl->texture = SDL_CreateTexture(_impl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                               std::max(1, outW), std::max(1, outH));
            _impl->textureW = outW;
            _impl->textureH = outH;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (_impl->texture != nullptr && SDL_LockTexture(_impl->texture, nullptr, &pixels, &pitch) == 0) {
            cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                                           CAIRO_FORMAT_ARGB32, outW, outH, pitch);
            cairo_t* cr = cairo_create(surface);
            renderer.draw(world, cr, outW, outH);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            SDL_UnlockTexture(_impl->texture);
        }
        SDL_RenderClear(_impl->renderer);
        SDL_RenderCopy(_impl->renderer, _impl->texture, nullptr, nullptr);
        SDL_RenderPresent(_impl->renderer);
    }
    if (callbacks.onQuit) callbacks.onQuit();
    return frames;
}

}  // namespace engine
