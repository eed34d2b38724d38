/*
 * Settles each lifted rock. Gold raises the count and pay and moves to the next round, which
 * either reopens the board or finishes the game; a scorpion ends it after two seconds. The PLAYING
 * state blocks further picks until a new round sets WAITING.
 */
#include "locations/minigames/CaravanMiniGame.h"

#include "engine/Tween.h"
#include "locations/minigames/CaravanMiniGameRock.h"
#include "locations/minigames/MiniGameRules.h"
#include "locations/minigames/MiniGameSounds.h"

void CaravanMiniGame::pickUpRock(bool winner) {
    if (_state == MiniGameState::PLAYING) return;
    switchState(MiniGameState::PLAYING);
    if (winner) {
        incrementAchievement("_lifter");
        playMiniGameSound(SoundManager::Sound::RIGHT);
        _totalPoints += 1;
        // The pay replaces the old total instead of adding to it; a count of 1 reads entry 0.
        _totalWinnings = multiplierPay(_totalPoints - 1);
        bindUI();
        noteStep("gold");
        startNextRound();
        return;
    }
    playMiniGameSound(SoundManager::Sound::WRONG);
    noteStep("scorpion");
    engine::Timer::after(this, 2.0, [this] { endGame(); });
}

void CaravanMiniGame::startNextRound() {
    MiniGame::startNextRound();
    if (_currentRound > 3) {
        incrementAchievement("_builder");
        // Shows a scorpion under the first rock still untouched, and marks it selected so that it
        // can't be tapped.
        for (CaravanMiniGameRock* rock : rocks) {
            if (rock->selected()) continue;
            rock->setSelected(true);
            rock->showWinner(false);
            break;
        }
        engine::Timer::after(this, 2.0, [this] { endGame(); });
        return;
    }
    switchState(MiniGameState::WAITING);
}
