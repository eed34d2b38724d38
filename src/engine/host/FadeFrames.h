#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The two full-window frames of pixels a fade works in: the frame beneath its dim and a group's
// picture. Fresh pages cost a popup's first frame more than what is drawn into them (the system
// zeroes each page on its first touch), so they are mapped and touched on a thread of their own when
// a popup is about to open, handed over whole, and given back to the system, off the frame as well,
// once no popup needs them.
class FadeFrames {
public:
    FadeFrames() = default;
    ~FadeFrames();
    FadeFrames(const FadeFrames&) = delete;
    FadeFrames& operator=(const FadeFrames&) = delete;

    // Starts making frames of that size unless they are held or on the way already.
    void request(int width, int height);
    // Takes frames of that size when they are held or made; else asks for them and, unless told to
    // wait for them, says no, so that the frame goes without them rather than wait.
    bool tryAcquire(int width, int height, bool wait = false);
    // Gives back what is held and what was made ahead and not taken.
    void release();

    // Null while nothing is held; each frame width * height pixels, rows of width pixels.
    std::uint32_t* beneath() const { return _beneath; }
    std::uint32_t* picture() const { return _picture; }
    bool held() const { return _beneath != nullptr; }
    // Held, made ahead or on the way.
    bool any() const;
    // Bytes the system gave the frames made so far (for tests): a mapping handed back counts no more.
    static std::size_t bytesMapped();

private:
    struct Block {
        void* data = nullptr;
        std::size_t bytes = 0;
        int width = 0;
        int height = 0;
    };
    static Block map(int width, int height);
    static void unmap(Block& b);
    void take(Block& b);
    void startLocked();
    void run();

    Block _held;
    std::uint32_t* _beneath = nullptr;
    std::uint32_t* _picture = nullptr;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    // The size asked for while the helper has not started on it, the one it is making, and what it made.
    Block _wanted;
    Block _making;
    Block _made;
    // False once what is being made was released.
    bool _keepMaking = false;
    std::vector<Block> _giveBack;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace engine
