/*
 * Runs the pony game's three races, from the choice of a pony to the pay. race deals the places at
 * random before anything moves, so the animation only shows a settled result. When the runner in
 * sixth place is done, onRunnerDone clears the track, onRaceFinished scores the chosen pony, and
 * startNextRound refills the lists for another choice or ends the game.
 */
#include "locations/minigames/PonyMiniGame.h"

#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/MiniGameSounds.h"
#include "locations/minigames/PonyMiniGameItem.h"

#include <algorithm>

// The order is the rank: the first race draws from indexes 0 to 2, and other methods compare with
// "first" and "sixth".
std::vector<std::string> PonyMiniGame::places() {
    return {"first", "second", "third", "fourth", "fifth", "sixth"};
}

void PonyMiniGame::race(const std::string& pony) {
    if (_state == MiniGameState::PLAYING || !acceptTap()) return;
    // Saved before the first race removes a pony, because startNextRound restores the field from
    // it.
    if (_names.empty()) _names = _ponies;
    if (std::find(_ponies.begin(), _ponies.end(), pony) == _ponies.end()) return;
    if (ponySelectContainer != nullptr) ponySelectContainer->setActive(false);
    switchState(MiniGameState::PLAYING);

    auto runnerNamed = [this](const std::string& name) -> PonyMiniGameItem* {
        for (PonyMiniGameItem* runner : ponyObjects) {
            if (runner->ponyName() == name) return runner;
        }
        return nullptr;
    };
    _chosenPlace.clear();
    if (_currentRound == 0) {
        // The first race never disappoints: first, second or third.
        const int i = engine::Random::range(0, 3);
        _chosenPlace = _places[static_cast<std::size_t>(i)];
        // Pony and place both leave the lists, so the loop below deals the five remaining places
        // to the other five.
        _ponies.erase(std::find(_ponies.begin(), _ponies.end(), pony));
        _places.erase(_places.begin() + i);
        if (PonyMiniGameItem* runner = runnerNamed(pony)) runner->init(_chosenPlace);
    }
    for (const std::string& name : _ponies) {
        // Drawn without replacement from a shrinking list, so no two ponies share a place. In
        // later races the chosen pony is dealt here too, with an even chance of each place.
        const int i = engine::Random::range(0, static_cast<int>(_places.size()));
        const std::string place = _places[static_cast<std::size_t>(i)];
        if (PonyMiniGameItem* runner = runnerNamed(name)) runner->init(place);
        if (name == pony) _chosenPlace = place;
        _places.erase(_places.begin() + i);
    }
    for (PonyMiniGameItem* runner : ponyObjects) {
        runner->animatePony([this, runner] { onRunnerDone(runner); });
    }
    playMiniGameSound(SoundManager::Sound::FRONTIER_GALLOP);
}

void PonyMiniGame::onRunnerDone(PonyMiniGameItem* runner) {
    // The sixth is always the last one in.
    if (runner->place() != "sixth") return;
    auto finish = [this] {
        for (PonyMiniGameItem* r : ponyObjects) r->reset();
        if (ponyContainer != nullptr) ponyContainer->setLocalPosition({0, 0, 0});
        onRaceFinished(_chosenPlace);
        engine::Timer::after(this, 2.0, [this] { startNextRound(); });
    };
    // With no container to move, a timer of the same length keeps the pace.
    if (ponyContainer == nullptr) {
        engine::Timer::after(this, 1.0, finish);
        return;
    }
    engine::Tween::move(ponyContainer, {500, 0, 0}, 1.0).setOnComplete(finish);
}

void PonyMiniGame::onRaceFinished(const std::string& place) {
    if (placeContainer != nullptr) placeContainer->setActive(true);
    const std::string text = place + " place!";
    if (placeText != nullptr) placeText->setText(text);
    const int index = PonyMiniGameItem::placeToInt(place);
    if (place == "first") incrementAchievement("_pick");
    if (index <= 2) {
        _winStreak += 1;
        _totalPoints += 3 - index;
        playMiniGameSound(SoundManager::Sound::RIGHT);
    } else {
        playMiniGameSound(SoundManager::Sound::WRONG);
    }
    if (_winStreak == 3) incrementAchievement("_whisperer");
    // Recomputed from all points so far, not added up: second and then fourth give 2 + 0 points
    // and index 1; a win after that makes 5 points and index 4.
    _totalWinnings = multiplierPay(_totalPoints - 1);
    bindUI();
    noteStep(text);
}

void PonyMiniGame::startNextRound() {
    MiniGame::startNextRound();
    if (placeContainer != nullptr) placeContainer->setActive(false);
    // Read after the base call; races are run for rounds 0, 1 and 2.
    if (_currentRound > 2) {
        engine::Timer::after(this, 1.0, [this] { endGame(); });
        return;
    }
    // race has used up the places, and the first one also removed a pony, so both lists start full
    // again.
    _ponies = _names;
    _places = places();
    switchState(MiniGameState::WAITING);
    if (ponySelectContainer != nullptr) ponySelectContainer->setActive(true);
}
