#pragma once

#include "engine/host/Rasterize.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace engine {

// Rasterises art and text on threads of its own, so that a screen's pictures are made while the
// frames before it show. Each thread keeps its own SVG handles and text context; only finished
// surfaces cross to the caller, which owns them from then on. Every member is called from one thread (the
// game's), except the threads' own loop.
class RasterWorker {
public:
    explicit RasterWorker(std::string fallbackFont, int threads = 1);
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
    // taken. Urgent requests (a screen about to show) go ahead of the rest, first asked first made;
    // true when queued now.
    bool request(const std::string& key, ArtRequest art, bool urgent);
    bool request(const std::string& key, TextRequest text, bool urgent);

    // Everything finished since the last call.
    std::vector<Done> takeFinished();
    // The raster of that key when the worker has it or is about to finish it (this waits a moment); a
    // request still queued is withdrawn and nothing is returned, so the caller makes it at once.
    std::optional<Done> claim(const std::string& key);

    // A raster the caller is done with, freed on the worker's thread: giving back the pages of a
    // large one costs about a third of a millisecond a megabyte, which a frame making room in the
    // cache for a popup's art should not pay.
    void discard(Surface surface);

    // Queued, being made or finished and not taken yet.
    std::size_t inFlight() const;
    // Their pixels, as far as known ahead.
    std::size_t bytesInFlight() const;
    // An urgent request is queued or being made.
    bool urgentInFlight() const;

private:
    struct Job {
        std::string key;
        std::variant<ArtRequest, TextRequest> request;
        std::size_t bytes = 0;
        bool urgent = false;
    };
    // What one thread keeps for itself.
    struct Local {
        std::unordered_map<std::string, RsvgHandle*> svgs;
        PangoContext* text = nullptr;
        double textScale = 0;
        ~Local();
        RsvgHandle* svg(const std::string& file);
        void dropArt();
    };
    void run();
    Done make(Local& local, const Job& job);
    bool enqueue(Job job, bool urgent);
    bool queuedOrMaking(const std::string& key) const;

    const std::string _fallbackFont;
    const int _threadCount;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    // Urgent jobs first, in the order they were asked for, then the rest.
    std::deque<Job> _queue;
    // The keys in _queue: a frame asks after a few keys each while thousands made ahead may wait, and
    // looking through the queue for each took milliseconds.
    std::unordered_set<std::string> _queuedKeys;
    // Keys being made that a claim stopped waiting for (its caller made them itself).
    std::unordered_set<std::string> _abandoned;
    std::size_t _urgent = 0;
    std::size_t _makingUrgent = 0;
    // Keys being made, with the bytes they will take.
    std::unordered_map<std::string, std::size_t> _making;
    std::vector<Done> _done;
    std::size_t _doneBytes = 0;
    std::size_t _queuedBytes = 0;
    std::vector<Surface> _discarded;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

}  // namespace engine
