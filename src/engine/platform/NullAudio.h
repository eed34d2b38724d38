#pragma once

#include "engine/platform/Audio.h"

#include <string>
#include <vector>

namespace engine {

// Plays nothing and remembers every request, so tests can check which sounds a screen asked for.
class NullAudio : public Audio {
public:
    struct Played {
        std::string clip;
        float volumeScale = 1.0f;
        // Whether audio was muted when the clip was asked for; a real device would have stayed silent.
        bool muted = false;

        bool operator==(const Played&) const = default;
    };

    void playOneShot(std::string_view clip, float volumeScale = 1.0f) override;
    void setMuted(bool muted) override { _muted = muted; }
    bool muted() const override { return _muted; }

    const std::vector<Played>& played() const { return _played; }
    // Clip names that would have been heard, in order.
    std::vector<std::string> audibleClips() const;
    void clear() { _played.clear(); }

private:
    bool _muted = false;
    std::vector<Played> _played;
};

}  // namespace engine
