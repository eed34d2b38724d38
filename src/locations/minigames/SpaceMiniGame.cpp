/*
 * Plays the flights of the space game. pickPlanet locks the state to PLAYING, movePlanet flies the
 * ship, and the landing or explosion is handled once the flight is over. A landing before round 3
 * opens the next round; the one in round 3 flies on to the station and ends the game, as an
 * explosion does in any round.
 */
#include "locations/minigames/SpaceMiniGame.h"

#include "engine/Tween.h"
#include "locations/minigames/MiniGameSounds.h"
#include "locations/minigames/SpaceMiniGamePlanet.h"

void SpaceMiniGame::pickPlanet(SpaceMiniGamePlanet* planet, bool winner) {
    if (_state == MiniGameState::PLAYING || planet == nullptr) return;
    switchState(MiniGameState::PLAYING);
    movePlanet(planet->localPosition(), [this, winner] {
        if (winner) {
            onPlanetSuccess();
        } else {
            onPlanetFail();
        }
    });
}

void SpaceMiniGame::movePlanet(engine::Vec3 position, std::function<void()> onComplete) {
    if (spaceshipFire != nullptr) {
        // The flame takes one second to light and one to fade, which together fill the two-second
        // flight.
        engine::Tween::alpha(spaceshipFire, 1, 1.0);
        engine::Tween::alpha(spaceshipFire, 0, 1.0).setDelay(1.0);
    }
    if (spaceship == nullptr) {
        // Without a ship the result still arrives after the same two seconds, so the game goes on.
        engine::Timer::after(this, 2.0, std::move(onComplete));
        return;
    }
    engine::Tween::move(spaceship, position, 2.0)
        .setEase(engine::EaseType::EASE_IN_OUT_QUAD)
        .setOnComplete(std::move(onComplete));
}

void SpaceMiniGame::onPlanetSuccess() {
    incrementAchievement("_ship");
    playMiniGameSound(SoundManager::Sound::RIGHT);
    _totalPoints += 1;
    // Assigned, not added: each landing replaces the winnings of the one before.
    _totalWinnings = multiplierPay(_currentRound);
    bindUI();
    noteStep("landed");
    if (_currentRound < 3) {
        // Back to WAITING before the round is announced, because pickPlanet refuses while the
        // state is PLAYING.
        switchState(MiniGameState::WAITING);
        MiniGame::startNextRound();
        return;
    }
    incrementAchievement("_station");
    playMiniGameSound(SoundManager::Sound::SPACE_FLY);
    const engine::Vec3 station = spaceStationTransform != nullptr ? spaceStationTransform->localPosition()
                                                                  : engine::Vec3{0, 0, 0};
    // The state stays PLAYING on this last flight, so no further planet can be picked.
    movePlanet(station, [this] { engine::Timer::after(this, 2.0, [this] { endGame(); }); });
}

void SpaceMiniGame::onPlanetFail() {
    playMiniGameSound(SoundManager::Sound::SPACE_EXPLODE);
    if (spaceship != nullptr) engine::Tween::alpha(spaceship, 0, 0.5);
    if (explosion != nullptr) {
        if (spaceship != nullptr) explosion->setLocalPosition(spaceship->localPosition());
        explosion->setActive(true);
    }
    noteStep("exploded");
    engine::Timer::after(this, 2.0, [this] { endGame(); });
}
