/*
 * Mixes overlapping one-shot clips into an SDL audio device as mono float samples. The game's
 * calls add clips and start voices, while SDL runs the callback on its own audio thread, where mix
 * advances the voices and drops those that have ended. Clips, voices and the mute flag are shared
 * between the two sides, so the mutex is held wherever they are touched.
 */
#include "engine/host/SdlAudio.h"

#include "engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// More voices than this at once are not audible as separate sounds; the oldest gives way.
constexpr std::size_t kMaxVoices = 24;
}  // namespace

SdlAudio::SdlAudio() = default;

// Closing the device waits for the callback to end, so mix no longer runs when the members are
// destroyed.
SdlAudio::~SdlAudio() {
    if (_device != 0) SDL_CloseAudioDevice(_device);
}

bool SdlAudio::open() {
    if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warn("no audio: {}", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The last argument, 0, allows no change of format: SDL converts for the device, so mix can
    // count on mono floats at kSampleRate.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        Log::warn("no audio device: {}", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void SdlAudio::addClip(const std::string& name, std::vector<float> samples) {
    std::lock_guard lock(_mutex);
    // A voice holds its own pointer to the samples, so replacing a clip under the same name lets
    // voices already playing finish the old sound.
    _clips[name] = std::make_shared<const std::vector<float>>(std::move(samples));
}

void SdlAudio::playOneShot(std::string_view clip, float volumeScale) {
    std::lock_guard lock(_mutex);
    if (_muted) return;
    auto it = _clips.find(clip);
    if (it == _clips.end()) {
        if (!_reportedMissing.count(clip)) {
            _reportedMissing.emplace(std::string(clip), true);
            Log::warn("no sound clip named '{}'", clip);
        }
        return;
    }
    if (_voices.size() >= kMaxVoices) _voices.erase(_voices.begin());
    _voices.push_back({it->second, 0, std::clamp(volumeScale, 0.0f, 1.0f)});
}

void SdlAudio::setMuted(bool muted) {
    std::lock_guard lock(_mutex);
    _muted = muted;
    if (muted) _voices.clear();
}

bool SdlAudio::muted() const {
    std::lock_guard lock(_mutex);
    return _muted;
}

void SdlAudio::callback(void* self, unsigned char* stream, int length) {
    // SDL gives the length in bytes: 2048 bytes are 512 floats, and with one channel a float is a
    // frame.
    static_cast<SdlAudio*>(self)->mix(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)));
}

void SdlAudio::mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    std::lock_guard lock(_mutex);
    for (auto& v : _voices) {
        const auto& s = *v.samples;
        for (int i = 0; i < frames && v.position < s.size(); ++i, ++v.position) out[i] += s[v.position] * v.volume;
    }
    _voices.erase(std::remove_if(_voices.begin(), _voices.end(),
                                 [](const Voice& v) { return v.position >= v.samples->size(); }),
                  _voices.end());
    // Soft clip so that many overlapping sounds saturate gently instead of wrapping.
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace engine
