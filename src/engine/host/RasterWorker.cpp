#include "engine/host/RasterWorker.h"

#include "engine/Log.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine {

RasterWorker::RasterWorker(std::string fallbackFont) : _fallbackFont(std::move(fallbackFont)) {
    _thread = std::thread([this] { run(); });
}

RasterWorker::~RasterWorker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _queue.clear();
    }
    _wake.notify_all();
    _thread.join();
}

bool RasterWorker::request(const std::string& key, ArtRequest art, bool urgent) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(1, art.width)) * std::max(1, art.height) * 4;
    return enqueue(Job{key, std::move(art), bytes}, urgent);
}

bool RasterWorker::request(const std::string& key, TextRequest text, bool urgent) {
    // Text rasters are a byte a pixel and about the size of their rect.
    const std::size_t bytes = static_cast<std::size_t>(std::max(1.0, text.width * text.scale) *
                                                       std::max(1.0, text.height * text.scale));
    return enqueue(Job{key, std::move(text), bytes}, urgent);
}

bool RasterWorker::enqueue(Job job, bool urgent) {
    {
        std::lock_guard lock(_mutex);
        if (job.key == _current) return false;
        for (const Done& d : _done) {
            if (d.key == job.key) return false;
        }
        auto queued =
            std::find_if(_queue.begin(), _queue.end(), [&](const Job& j) { return j.key == job.key; });
        if (queued != _queue.end()) {
            if (urgent && queued != _queue.begin()) {
                Job moved = std::move(*queued);
                _queue.erase(queued);
                _queue.push_front(std::move(moved));
            }
            return false;
        }
        _queuedBytes += job.bytes;
        if (urgent)
            _queue.push_front(std::move(job));
        else
            _queue.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

std::vector<RasterWorker::Done> RasterWorker::takeFinished() {
    std::lock_guard lock(_mutex);
    std::vector<Done> out = std::move(_done);
    _done.clear();
    _doneBytes = 0;
    return out;
}

std::optional<RasterWorker::Done> RasterWorker::claim(const std::string& key) {
    std::unique_lock lock(_mutex);
    auto queued = std::find_if(_queue.begin(), _queue.end(), [&](const Job& j) { return j.key == key; });
    if (queued != _queue.end()) {
        _queuedBytes -= queued->bytes;
        _queue.erase(queued);
        return std::nullopt;
    }
    _finished.wait(lock, [&] { return _current != key; });
    for (auto it = _done.begin(); it != _done.end(); ++it) {
        if (it->key == key) {
            Done d = std::move(*it);
            _done.erase(it);
            const std::size_t bytes =
                static_cast<std::size_t>(cairo_image_surface_get_stride(d.surface.get())) *
                static_cast<std::size_t>(cairo_image_surface_get_height(d.surface.get()));
            _doneBytes -= std::min(_doneBytes, bytes);
            return d;
        }
    }
    return std::nullopt;
}

std::size_t RasterWorker::inFlight() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + (_current.empty() ? 0 : 1) + _done.size();
}

std::size_t RasterWorker::bytesInFlight() const {
    std::lock_guard lock(_mutex);
    return _queuedBytes + _currentBytes + _doneBytes;
}

void RasterWorker::run() {
    // Behind the game thread: a frame that needs the processor gets it before a raster made ahead.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
            if (_stop) break;
            job = std::move(_queue.front());
            _queue.pop_front();
            _queuedBytes -= job.bytes;
            _current = job.key;
            _currentBytes = job.bytes;
        }
        Done done = make(job);
        {
            std::lock_guard lock(_mutex);
            _current.clear();
            _currentBytes = 0;
            _doneBytes += static_cast<std::size_t>(cairo_image_surface_get_stride(done.surface.get())) *
                          static_cast<std::size_t>(cairo_image_surface_get_height(done.surface.get()));
            _done.push_back(std::move(done));
        }
        _finished.notify_all();
    }
    for (auto& [_, h] : _svgs) {
        if (h != nullptr) g_object_unref(h);
    }
    if (_text != nullptr) g_object_unref(_text);
}

RasterWorker::Done RasterWorker::make(const Job& job) {
    Done done;
    done.key = job.key;
    if (const auto* art = std::get_if<ArtRequest>(&job.request)) {
        auto [it, fresh] = _svgs.try_emplace(art->file, nullptr);
        if (fresh) {
            GError* error = nullptr;
            it->second = rsvg_handle_new_from_file(art->file.c_str(), &error);
            if (error != nullptr) g_error_free(error);
        }
        if (it->second == nullptr) {
            // The game thread logs unreadable art when it opens it; here it is simply nothing to show.
            done.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
            done.blank = true;
            return done;
        }
        ArtRaster raster = rasterizeArt(it->second, *art);
        done.surface = std::move(raster.surface);
        done.blank = raster.blank;
        done.opaque = raster.opaque;
        return done;
    }
    const auto& text = std::get<TextRequest>(job.request);
    if (_text == nullptr) _text = createTextContext();
    setTextScale(_text, text.scale, _textScale);
    TextPixels pixels = rasterizeText(_text, text, _fallbackFont);
    done.surface = std::move(pixels.surface);
    done.text = true;
    done.pixelX = pixels.pixelX;
    done.pixelY = pixels.pixelY;
    done.scale = text.scale;
    done.mask = text.mask;
    return done;
}

}  // namespace engine
