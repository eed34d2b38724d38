#pragma once

#include "engine/host/Rasterize.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

// Rasterises art and text on a thread of its own, so that a screen's pictures are made while the
// frames before it show. The worker keeps its own SVG handles and text context; only finished
// surfaces cross to the caller, which owns them from then on. Every member is called from one
// thread (the game's), except the worker's own loop.
class RasterWorker {
public:
    explicit RasterWorker(std::string fallbackFont);
    ~RasterWorker();
    RasterWorker(const RasterWorker&) = delete;
    RasterWorker& operator=(const RasterWorker&) = delete;

    struct Done {
        std::string key;
        Surface surface;
        bool blank = false;
        bool opaque = false;
        bool text = false;
        int pixelX = 0;
        int pixelY = 0;
        double scale = 1;
        bool mask = false;
    };

    // Queues a raster under its key unless that key is already queued, being made or waiting to be
    // taken. Urgent requests (a screen about to show) go ahead of the rest; true when queued now.
    bool request(const std::string& key, ArtRequest art, bool urgent);
    bool request(const std::string& key, TextRequest text, bool urgent);

    // Everything finished since the last call.
    std::vector<Done> takeFinished();
    // The raster of that key when the worker has it or is making it (then this waits for it); a
    // request still queued is withdrawn and nothing is returned, so the caller makes it at once.
    std::optional<Done> claim(const std::string& key);

    // Queued, being made or finished and not taken yet.
    std::size_t inFlight() const;
    // Their pixels, as far as known ahead.
    std::size_t bytesInFlight() const;

private:
    struct Job {
        std::string key;
        std::variant<ArtRequest, TextRequest> request;
        std::size_t bytes = 0;
    };
    void run();
    Done make(const Job& job);
    bool enqueue(Job job, bool urgent);

    const std::string _fallbackFont;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::deque<Job> _queue;
    std::string _current;
    std::size_t _currentBytes = 0;
    std::vector<Done> _done;
    std::size_t _doneBytes = 0;
    std::size_t _queuedBytes = 0;
    bool _stop = false;
    // The worker thread's own; never touched by the caller.
    std::unordered_map<std::string, RsvgHandle*> _svgs;
    PangoContext* _text = nullptr;
    double _textScale = 0;
    std::thread _thread;
};

}  // namespace engine
