/*
 * Plays out a lamp pick: the octopus swims over first, and the result is settled in the callback
 * on its arrival. A good genie pays and opens the next round or, in the last one, finishes the
 * game; a bad genie ends it after a second.
 */
#include "locations/minigames/CityMiniGame.h"

#include "engine/Tween.h"
#include "locations/minigames/CityMiniGameLamp.h"
#include "locations/minigames/MiniGameSounds.h"

void CityMiniGame::pickLamp(CityMiniGameLamp* lamp, bool winner) {
    if (_state == MiniGameState::PLAYING || lamp == nullptr) return;
    switchState(MiniGameState::PLAYING);
    // The lamp's local position works as a target because lamps and octopus share the same parent.
    moveOctopus(lamp->localPosition(), [this, winner] {
        if (winner) {
            onLampSuccess();
            return;
        }
        noteStep("bad genie");
        engine::Timer::after(this, 1.0, [this] { endGame(); });
    });
}

void CityMiniGame::moveOctopus(engine::Vec3 position, std::function<void()> onComplete) {
    if (octopus == nullptr) {
        // Without an octopus the result still waits the same 1.2 seconds.
        engine::Timer::after(this, 1.2, std::move(onComplete));
        return;
    }
    engine::Tween::move(octopus, position, 1.2)
        .setEase(engine::EaseType::EASE_IN_OUT_QUAD)
        .setOnComplete(std::move(onComplete));
}

void CityMiniGame::onLampSuccess() {
    incrementAchievement("_treasure");
    // Read before the count goes up, so a count of 0 pays entry 0.
    _totalWinnings = multiplierPay(_totalPoints);
    _totalPoints += 1;
    bindUI();
    noteStep("good genie");
    if (_currentRound < 4) {
        switchState(MiniGameState::WAITING);
        MiniGame::startNextRound();
        return;
    }
    incrementAchievement("_found");
    playMiniGameSound(SoundManager::Sound::SPACE_FLY);
    engine::Timer::after(this, 1.0, [this] { endGame(); });
}
