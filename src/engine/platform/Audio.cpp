/*
 * Keeps the process-wide Audio in an atomic pointer; without one, instance returns a NullAudio
 * built on first need.
 */
#include "engine/platform/Audio.h"

#include "engine/platform/NullAudio.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<Audio*> installedAudio{nullptr};
}

Audio* Audio::instance() {
    if (Audio* audio = installedAudio.load()) return audio;
    static NullAudio fallback;
    return &fallback;
}

void Audio::setInstance(Audio* audio) { installedAudio.store(audio); }

}  // namespace engine
