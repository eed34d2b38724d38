/*
 * Plays the dragon game one chest at a time. A chest reports its result to openChest, which either
 * raises the winnings and moves on a round or wakes the dragon and ends the game. The PLAYING
 * state blocks further chests while a result is handled.
 */
#include "locations/minigames/HrodiMiniGame.h"

#include "engine/Tween.h"
#include "engine/widgets/Animator.h"
#include "locations/minigames/MiniGameSounds.h"

void HrodiMiniGame::openChest(bool winner) {
    if (_state == MiniGameState::PLAYING) return;
    switchState(MiniGameState::PLAYING);
    if (winner) {
        incrementAchievement("_steal");
        // The entry replaces the winnings instead of adding to them: the third theft pays entry 2
        // alone.
        playMiniGameSound(SoundManager::Sound::RIGHT);
        // The list is read before the theft is counted: the first pays entry 0.
        _totalWinnings = multiplierPay(_totalPoints);
        _totalPoints += 1;
        bindUI();
        noteStep("treasure");
        startNextRound();
        return;
    }
    playMiniGameSound(SoundManager::Sound::WRONG);
    wakeUpDragon();
    noteStep("dragon");
    // The state stays PLAYING for these two seconds, so no chest can be opened, and the winnings
    // so far are kept.
    engine::Timer::after(this, 2.0, [this] { endGame(); });
}

void HrodiMiniGame::wakeUpDragon() {
    if (dragonAnimator != nullptr) dragonAnimator->play(DRAGON_WAKE_UP_ANIM);
}

void HrodiMiniGame::startNextRound() {
    MiniGame::startNextRound();
    // Rounds count from 0, so the fifth theft brings the round to 5 and ends the game without
    // returning to WAITING.
    if (_currentRound > 4) {
        incrementAchievement("_thief");
        engine::Timer::after(this, 2.0, [this] { endGame(); });
        return;
    }
    switchState(MiniGameState::WAITING);
}
