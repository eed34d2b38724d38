/*
 * Settles each cracked egg. A hatchling raises the count, sets the pay from the list and moves to
 * the next round; an empty egg ends the game after two seconds. PLAYING keeps further eggs shut
 * until WAITING is set again.
 */
#include "locations/minigames/DinoMiniGame.h"

#include "engine/Tween.h"
#include "locations/minigames/MiniGameSounds.h"

void DinoMiniGame::openEgg(bool winner) {
    if (_state == MiniGameState::PLAYING) return;
    switchState(MiniGameState::PLAYING);
    if (winner) {
        incrementAchievement("_found");
        playMiniGameSound(SoundManager::Sound::RIGHT);
        // The hatchling is counted before the list is read: the first pays entry 1.
        _totalPoints += 1;
        _totalWinnings = multiplierPay(_totalPoints);
        bindUI();
        noteStep("dino");
        startNextRound();
        return;
    }
    playMiniGameSound(SoundManager::Sound::WRONG);
    noteStep("empty egg");
    engine::Timer::after(this, 2.0, [this] { endGame(); });
}

void DinoMiniGame::startNextRound() {
    MiniGame::startNextRound();
    // Rounds up to 4 reopen the board; past that the switch to WAITING is skipped while the end
    // timer runs.
    if (_currentRound > 4) {
        incrementAchievement("_frenzy");
        engine::Timer::after(this, 2.0, [this] { endGame(); });
        return;
    }
    switchState(MiniGameState::WAITING);
}
