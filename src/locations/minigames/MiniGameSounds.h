#pragma once

#include "util/SoundManager.h"

// One-shot effects of the bonus games; silent when there is no sound manager (tools, tests).
inline void playMiniGameSound(SoundManager::Sound sound) {
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(sound);
}
