/*
 * Records each requested clip with its volume and the mute state at that moment, then filters out
 * the muted ones on demand.
 */
#include "engine/platform/NullAudio.h"

namespace engine {

void NullAudio::playOneShot(std::string_view clip, float volumeScale) {
    _played.push_back(Played{std::string(clip), volumeScale, _muted});
}

std::vector<std::string> NullAudio::audibleClips() const {
    std::vector<std::string> clips;
    for (const Played& p : _played) {
        if (!p.muted) clips.push_back(p.clip);
    }
    return clips;
}

}  // namespace engine
