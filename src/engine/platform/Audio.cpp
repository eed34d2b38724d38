#include "engine/platform/Audio.h"

#include "engine/platform/NullAudio.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<Audio*> installed{nullptr};
}

Audio* Audio::instance() {
    if (Audio* audio = installed.load()) return audio;
    static NullAudio fallback;
    return &fallback;
}

void Audio::setInstance(Audio* audio) { installed.store(audio); }

}  // namespace engine
