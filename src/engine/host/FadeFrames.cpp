/*
 * Passes pairs of frames, each pair one mapping, between the thread that draws and a helper
 * thread. A size goes from _wanted to _making, the helper maps it unlocked and leaves it in _made,
 * and tryAcquire moves it to _held; dropped blocks go through _giveBack to be unmapped. _mutex
 * guards the hand-over and _changed signals it both ways, but _held and the frame pointers are
 * also read without the lock, so request, tryAcquire and release belong on one thread.
 */
#include "engine/host/FadeFrames.h"

#include <sys/mman.h>
#include <atomic>

namespace engine {
namespace {

// Shared by all instances and changed outside their locks, hence atomic.
std::atomic<std::size_t> mappedBytes{0};

}  // namespace

FadeFrames::~FadeFrames() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    // A mapping under way is finished and stored in _made or _giveBack before the helper sees
    // _stop, so after the join the blocks below are all there is to unmap.
    if (_thread.joinable()) _thread.join();
    unmap(_held);
    unmap(_made);
    for (Block& b : _giveBack) unmap(b);
}

std::size_t FadeFrames::bytesMapped() {
    return mappedBytes.load();
}

FadeFrames::Block FadeFrames::map(int width, int height) {
    Block b;
    if (width <= 0 || height <= 0) return b;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Both frames share one mapping: 800 x 600 takes 2 * 480000 * 4 = 3840000 bytes.
    b.bytes = 2 * pixels * sizeof(std::uint32_t);
    // Mapped apart from the heap, so that giving them back returns the pages to the system whatever
    // the allocator would keep; populated here, so no frame takes their first-touch faults.
    void* data =
        mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data == MAP_FAILED) return {};
    b.data = data;
    b.width = width;
    b.height = height;
    mappedBytes += b.bytes;
    return b;
}

void FadeFrames::unmap(Block& b) {
    if (b.data != nullptr) {
        munmap(b.data, b.bytes);
        mappedBytes -= b.bytes;
    }
    // Clearing the block keeps a second call from unmapping it again.
    b = {};
}

bool FadeFrames::any() const {
    if (held()) return true;
    std::lock_guard lock(_mutex);
    return _wanted.width > 0 || _making.width > 0 || _made.data != nullptr;
}

void FadeFrames::startLocked() {
    // The caller holds _mutex, so the thread is started once, on first need.
    if (!_thread.joinable()) _thread = std::thread([this] { run(); });
}

void FadeFrames::request(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (held() && _held.width == width && _held.height == height) return;
    std::lock_guard lock(_mutex);
    auto same = [&](const Block& b) { return b.width == width && b.height == height; };
    if ((_made.data != nullptr && same(_made)) || same(_making) || same(_wanted)) return;
    // One size can wait at a time: a newer request replaces one the helper has not started.
    _wanted = {nullptr, 0, width, height};
    startLocked();
    _changed.notify_all();
}

void FadeFrames::take(Block& b) {
    _held = b;
    // Emptying the source leaves the mapping a single owner.
    b = {};
    const std::size_t pixels = static_cast<std::size_t>(_held.width) * static_cast<std::size_t>(_held.height);
    _beneath = static_cast<std::uint32_t*>(_held.data);
    _picture = _beneath + pixels;
}

bool FadeFrames::tryAcquire(int width, int height, bool wait) {
    if (held() && _held.width == width && _held.height == height) return true;
    {
        std::lock_guard lock(_mutex);
        // Frames of another size are given up before the new ones are known to be ready, so after
        // a false return nothing is held.
        if (_held.data != nullptr) {
            _giveBack.push_back(_held);
            startLocked();
            _changed.notify_all();
        }
        _held = {};
        _beneath = _picture = nullptr;
        if (_made.data != nullptr && _made.width == width && _made.height == height) {
            take(_made);
            return true;
        }
    }
    // request locks _mutex itself, so the block above must have released it.
    request(width, height);
    if (!wait) return false;
    std::unique_lock lock(_mutex);
    auto same = [&](const Block& b) { return b.width == width && b.height == height; };
    // Waiting for the work to end rather than for a result lets a failed mapping return false
    // instead of blocking forever.
    _changed.wait(lock, [&] { return !same(_wanted) && !same(_making); });
    if (_made.data == nullptr || !same(_made)) return false;
    take(_made);
    return true;
}

void FadeFrames::release() {
    std::lock_guard lock(_mutex);
    _wanted = {};
    // A mapping in progress cannot be interrupted; this tells the helper to drop it when done.
    _keepMaking = false;
    if (_held.data != nullptr) _giveBack.push_back(_held);
    if (_made.data != nullptr) _giveBack.push_back(_made);
    _held = {};
    _made = {};
    _beneath = _picture = nullptr;
    if (!_giveBack.empty()) {
        startLocked();
        _changed.notify_all();
    }
}

void FadeFrames::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [&] { return _stop || _wanted.width > 0 || !_giveBack.empty(); });
        if (_stop) return;
        std::vector<Block> giveBack;
        giveBack.swap(_giveBack);
        // Moved under the lock, so the size is always visible in one of the two slots.
        _making = _wanted;
        _keepMaking = true;
        _wanted = {};
        // Mapping and unmapping are slow, so they run unlocked; _making can still be read because
        // only this thread writes it.
        lock.unlock();
        for (Block& b : giveBack) unmap(b);
        Block made = _making.width > 0 ? map(_making.width, _making.height) : Block{};
        lock.lock();
        // Asked for again meanwhile, or released: what was made is handed back at once.
        const bool stillWanted = _keepMaking;
        _making = {};
        if (made.data != nullptr) {
            if (stillWanted) {
                if (_made.data != nullptr) _giveBack.push_back(_made);
                _made = made;
            } else {
                _giveBack.push_back(made);
            }
        }
        // Sent after a failure as well, since tryAcquire may be waiting for _making to clear.
        _changed.notify_all();
    }
}

}  // namespace engine
