#pragma once

#include <string>
#include <string_view>

namespace engine {

// Fire-and-forget sound effects, addressed by clip name.
class Audio {
public:
    virtual ~Audio() = default;

    // volumeScale in [0, 1] multiplies the clip's own volume. Nothing is heard while muted.
    virtual void playOneShot(std::string_view clip, float volumeScale = 1.0f) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool muted() const = 0;

    // The installed instance, or a process-wide silent one when none is. Not owned.
    static Audio* instance();
    // nullptr goes back to the default.
    static void setInstance(Audio* audio);
};

}  // namespace engine
