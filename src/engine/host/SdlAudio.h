#pragma once

#include "engine/platform/Audio.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Plays one-shot clips through SDL's audio device, mixing overlapping sounds. Clips are PCM the game
// supplies (mono float samples at kSampleRate); an unknown clip name is ignored with one log line.
class SdlAudio : public Audio {
public:
    static constexpr int kSampleRate = 44100;

    SdlAudio();
    ~SdlAudio() override;

    // False when no audio device can be opened (the game then stays silent).
    bool open();
    void addClip(const std::string& name, std::vector<float> samples);

    void playOneShot(std::string_view clip, float volumeScale = 1.0f) override;
    void setMuted(bool muted) override;
    bool muted() const override;

private:
    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        std::size_t position = 0;
        float volume = 1;
    };
    static void callback(void* self, unsigned char* stream, int length);
    void mix(float* out, int frames);

    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const std::vector<float>>, std::less<>> _clips;
    std::vector<Voice> _voices;
    std::map<std::string, bool, std::less<>> _reportedMissing;
    bool _muted = false;
    unsigned _device = 0;
};

}  // namespace engine
