/*
 * Runs a game in which a school of fish swims in, is picked from, and swims out again between
 * rounds. Each counted pick adds to the winnings, and enough of them finish the round; any other
 * pick ends the game. Unlike the rock and egg games, PLAYING is set when a school comes in and
 * WAITING covers the pause between rounds. The counter for the round restarts each time, while the
 * one for the whole game runs on.
 */
#include "locations/minigames/FishMiniGame.h"

#include "engine/Random.h"
#include "engine/Tween.h"
#include "locations/minigames/MiniGameFishItem.h"
#include "locations/minigames/MiniGameRules.h"
#include "locations/minigames/MiniGameSounds.h"
#include "locations/minigames/MiniGamesContext.h"
#include "util/Utils.h"

#include <numeric>

bool FishMiniGame::takesTap() {
    // The school swims in and out between rounds; a tap then would land on a fish not yet in place.
    if (fishContainer != nullptr && engine::Tween::isTweening(fishContainer)) return false;
    return acceptTap();
}

// Looks at the pick about to be made, hence the + 1. Rounds 0 and 1 have no limit; from round 2
// on, the pick whose number equals the limit no longer counts.
bool FishMiniGame::pickCounts() const {
    return _roundFish + 1 < MiniGamesContext::FISH_LATE_ROUND_PICK_LIMIT || _currentRound <= 1;
}

int FishMiniGame::pickValue() const {
    return multiplierPay(_currentFish);
}

void FishMiniGame::init() {
    MiniGame::init();
    if (fishRounds.empty()) {
        // Nothing to pick: the content checks refuse this, but the round must still go on.
        endGame();
        return;
    }
    initFish(fishRounds.front());
}

void FishMiniGame::initFish(int n) {
    switchState(MiniGameState::PLAYING);
    std::vector<int> pictures(fishSprites.size());
    std::iota(pictures.begin(), pictures.end(), 0);
    // Shuffles the picture indices by swapping each place with one at or below it, so the fish
    // shown get different pictures.
    for (int i = static_cast<int>(pictures.size()) - 1; i > 0; --i) {
        std::swap(pictures[static_cast<std::size_t>(i)], pictures[static_cast<std::size_t>(engine::Random::range(0, i + 1))]);
    }
    for (std::size_t i = 0; i < fish.size(); ++i) {
        // The comparison includes n, so a value of 3 shows four fish, as long as there are fish
        // and pictures enough.
        const bool shown = static_cast<int>(i) <= n && !pictures.empty();
        if (shown) {
            fish[i]->init(fishSprites[static_cast<std::size_t>(pictures.back())]);
            pictures.pop_back();
        }
        fish[i]->setActive(shown);
    }
    if (fishContainer != nullptr)
        engine::Tween::move(fishContainer, {0, 0, 0}, 1.0).setEase(engine::EaseType::EASE_OUT_QUAD);
}

void FishMiniGame::selectFish(bool isWinner, int winnings) {
    // Must be worked out before the counters rise, because pickCounts() adds the current pick
    // itself.
    const bool counted = isWinner && pickCounts();
    _currentFish += 1;
    _roundFish += 1;
    if (counted) {
        playMiniGameSound(SoundManager::Sound::RIGHT);
        _totalWinnings = MiniGameRules::addClamped(_totalWinnings, winnings);
        const std::string step = "+" + Utils::formatAmount(winnings);
        // With a total of 3, the third counted pick ends the round. The size check comes first to
        // keep the index in range.
        const bool roundDone = _currentRound < static_cast<int>(roundTotals.size()) &&
                               _roundFish >= roundTotals[static_cast<std::size_t>(_currentRound)];
        if (roundDone) startNextRound();
        incrementAchievement("_fed");
        if (_currentFish == 7) incrementAchievement("_frenzy");
        bindUI();
        noteStep(step);
        return;
    }
    // A winner beyond the pick limit also gets here: it ends the game unpaid, but without the
    // wrong sound.
    if (!isWinner) playMiniGameSound(SoundManager::Sound::WRONG);
    switchState(MiniGameState::WAITING);
    for (MiniGameFishItem* f : fish) f->setInteractable(false);
    noteStep("Game Over!");
    engine::Timer::after(this, 1.6, [this] { endGame(); });
}

void FishMiniGame::startNextRound() {
    MiniGame::startNextRound();
    for (MiniGameFishItem* f : fish) f->setInteractable(false);
    switchState(MiniGameState::WAITING);
    _roundFish = 0;
    // Checked before the timer below uses the round as an index into the list.
    if (_currentRound >= static_cast<int>(fishRounds.size())) {
        // Every listed round is done: the game is won out.
        engine::Timer::after(this, 1.0, [this] { endGame(); });
        return;
    }
    engine::Timer::after(this, 0.5, [this] {
        if (fishContainer == nullptr) {
            initFish(fishRounds[static_cast<std::size_t>(_currentRound)]);
            return;
        }
        const engine::Vec3 p = fishContainer->localPosition();
        // The next school is set up once the old one is out of place, so the pictures don't change
        // in view.
        engine::Tween::move(fishContainer, {p.x, HIDDEN_Y, p.z}, 1.0)
            .setEase(engine::EaseType::EASE_OUT_QUAD)
            .setOnComplete([this] { initFish(fishRounds[static_cast<std::size_t>(_currentRound)]); });
    });
}

void FishMiniGame::endGame() {
    // A second call, for instance from a timer still pending, does nothing.
    if (gameEnded()) return;
    MiniGame::endGame();
    if (fishContainer != nullptr) {
        const engine::Vec3 p = fishContainer->localPosition();
        engine::Tween::move(fishContainer, {p.x, HIDDEN_Y, p.z}, 1.0).setEase(engine::EaseType::EASE_OUT_QUAD);
    }
}
