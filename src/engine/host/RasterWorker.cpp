#include "engine/host/RasterWorker.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine {

namespace {

std::size_t surfaceBytes(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

}  // namespace

RasterWorker::Local::~Local() {
    dropArt();
    if (text != nullptr) g_object_unref(text);
}

void RasterWorker::Local::dropArt() {
    for (auto& [_, h] : svgs) {
        if (h != nullptr) g_object_unref(h);
    }
    svgs.clear();
}

RsvgHandle* RasterWorker::Local::svg(const std::string& file) {
    auto [it, fresh] = svgs.try_emplace(file, nullptr);
    if (fresh) {
        GError* error = nullptr;
        it->second = rsvg_handle_new_from_file(file.c_str(), &error);
        if (error != nullptr) g_error_free(error);
    }
    return it->second;
}

RasterWorker::RasterWorker(std::string fallbackFont, int threads)
    : _fallbackFont(std::move(fallbackFont)), _threadCount(std::max(1, threads)) {
    for (int i = 0; i < _threadCount; ++i) _threads.emplace_back([this] { run(); });
}

RasterWorker::~RasterWorker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _queue.clear();
        _queuedKeys.clear();
        _urgent = 0;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
}

bool RasterWorker::request(const std::string& key, ArtRequest art, bool urgent) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(1, art.width)) * std::max(1, art.height) * 4;
    return enqueue(Job{key, std::move(art), bytes, urgent}, urgent);
}

bool RasterWorker::request(const std::string& key, TextRequest text, bool urgent) {
    // Text rasters are a byte a pixel and about the size of their rect.
    const std::size_t bytes = static_cast<std::size_t>(std::max(1.0, text.width * text.scale) *
                                                       std::max(1.0, text.height * text.scale));
    return enqueue(Job{key, std::move(text), bytes, urgent}, urgent);
}

bool RasterWorker::queuedOrMaking(const std::string& key) const {
    if (_making.count(key) != 0) return true;
    for (const Done& d : _done) {
        if (d.key == key) return true;
    }
    return _queuedKeys.count(key) != 0;
}

bool RasterWorker::enqueue(Job job, bool urgent) {
    {
        std::lock_guard lock(_mutex);
        if (_queuedKeys.count(job.key) != 0) {
            // Already waiting: an urgent ask moves it ahead of what is only made in case (urgent
            // jobs lead the queue, so asking again for one of them looks through only those).
            if (!urgent) return false;
            const auto urgentEnd = _queue.begin() + static_cast<std::ptrdiff_t>(_urgent);
            auto match = [&](const Job& j) { return j.key == job.key; };
            if (std::find_if(_queue.begin(), urgentEnd, match) != urgentEnd) return false;
            auto queued = std::find_if(urgentEnd, _queue.end(), match);
            if (queued != _queue.end()) {
                Job moved = std::move(*queued);
                _queue.erase(queued);
                moved.urgent = true;
                _queue.insert(_queue.begin() + static_cast<std::ptrdiff_t>(_urgent++), std::move(moved));
            }
            return false;
        }
        // Being made for a claim that gave up on it: asked for again, the copy is wanted after all.
        if (_abandoned.erase(job.key) != 0) return true;
        if (queuedOrMaking(job.key)) return false;
        _queuedBytes += job.bytes;
        _queuedKeys.insert(job.key);
        if (urgent)
            _queue.insert(_queue.begin() + static_cast<std::ptrdiff_t>(_urgent++), std::move(job));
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
    if (_queuedKeys.count(key) != 0) {
        auto queued = std::find_if(_queue.begin(), _queue.end(), [&](const Job& j) { return j.key == key; });
        _queuedKeys.erase(key);
        if (queued != _queue.end()) {
            _queuedBytes -= queued->bytes;
            if (queued->urgent) --_urgent;
            _queue.erase(queued);
        }
        return std::nullopt;
    }
    // Being made: worth waiting for a moment. The worker runs only on what the other threads leave,
    // so on a busy machine it can stand still for a long time: past the moment, the caller makes the
    // raster itself (and the worker's copy is dropped when it comes).
    if (!_finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return _making.count(key) == 0; })) {
        _abandoned.insert(key);
        return std::nullopt;
    }
    for (auto it = _done.begin(); it != _done.end(); ++it) {
        if (it->key == key) {
            Done d = std::move(*it);
            _done.erase(it);
            _doneBytes -= std::min(_doneBytes, surfaceBytes(d.surface.get()));
            return d;
        }
    }
    return std::nullopt;
}

void RasterWorker::discard(Surface surface) {
    if (!surface) return;
    {
        std::lock_guard lock(_mutex);
        _discarded.push_back(std::move(surface));
    }
    _wake.notify_one();
}

std::size_t RasterWorker::inFlight() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + _making.size() - _abandoned.size() + _done.size();
}

bool RasterWorker::urgentInFlight() const {
    std::lock_guard lock(_mutex);
    return _urgent > 0 || _makingUrgent > 0;
}

std::size_t RasterWorker::bytesInFlight() const {
    std::lock_guard lock(_mutex);
    std::size_t making = 0;
    for (const auto& [key, bytes] : _making) making += _abandoned.count(key) != 0 ? 0 : bytes;
    return _queuedBytes + making + _doneBytes;
}

void RasterWorker::run() {
    // Behind the game thread: a frame that needs the processor gets it at once, and a raster made
    // ahead only uses what the frames leave.
    sched_param idle{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
    Local local;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            if (_queue.empty() && !local.svgs.empty()) {
                // Idle: the parsed art goes, rather than sit beside the game thread's own copy; it is
                // read again (quickly) when the next screen asks for it.
                lock.unlock();
                local.dropArt();
                lock.lock();
            }
            _wake.wait(lock, [&] { return _stop || !_queue.empty() || !_discarded.empty(); });
            if (_stop) break;
            if (!_discarded.empty()) {
                std::vector<Surface> freeing;
                freeing.swap(_discarded);
                lock.unlock();
                freeing.clear();
                continue;
            }
            job = std::move(_queue.front());
            _queue.pop_front();
            _queuedKeys.erase(job.key);
            if (job.urgent) {
                --_urgent;
                ++_makingUrgent;
            }
            _queuedBytes -= job.bytes;
            _making[job.key] = job.bytes;
        }
        Done done = make(local, job);
        {
            std::lock_guard lock(_mutex);
            _making.erase(job.key);
            if (job.urgent) --_makingUrgent;
            // Made meanwhile by the thread that could not wait for it: this copy is not wanted.
            if (_abandoned.erase(job.key) == 0) {
                _doneBytes += surfaceBytes(done.surface.get());
                _done.push_back(std::move(done));
            }
        }
        _finished.notify_all();
    }
}

RasterWorker::Done RasterWorker::make(Local& local, const Job& job) {
    Done done;
    done.key = job.key;
    if (const auto* art = std::get_if<ArtRequest>(&job.request)) {
        RsvgHandle* svg = local.svg(art->file);
        if (svg == nullptr) {
            // The game thread logs unreadable art when it opens it; here it is simply nothing to show.
            done.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
            done.blank = true;
            return done;
        }
        ArtRaster raster = rasterizeArt(svg, *art);
        done.surface = std::move(raster.surface);
        done.blank = raster.blank;
        done.opaque = raster.opaque;
        return done;
    }
    const auto& text = std::get<TextRequest>(job.request);
    if (local.text == nullptr) local.text = createTextContext();
    setTextScale(local.text, text.scale, local.textScale);
    TextPixels pixels = rasterizeText(local.text, text, _fallbackFont);
    done.surface = std::move(pixels.surface);
    done.text = true;
    done.pixelX = pixels.pixelX;
    done.pixelY = pixels.pixelY;
    done.scale = text.scale;
    done.mask = text.mask;
    return done;
}

}  // namespace engine
