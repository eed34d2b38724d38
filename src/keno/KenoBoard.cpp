/*
 * Holds the player's picks as a list without duplicates and announces changes through events. Bulk
 * operations such as autoPick and clearPicks go through selectNumber and unSelectNumber, so
 * listeners and the hint text follow each step. The pick count is kept in Preferences, which lets
 * autoPick on an empty board repeat the last size. During a draw the notify methods pass on
 * results and choose sounds, with _matchedNumbers counting the matches since reset.
 */
#include "keno/KenoBoard.h"

#include "engine/Random.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalContext.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoBoardItem.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "util/SoundManager.h"

#include <fmt/format.h>

#include <algorithm>

// min is exclusive and max inclusive, so range_low with 0 and 40 means the numbers 1 to 40. An
// unknown trait returns false and leaves the full board as the range.
bool KenoBoard::autoPickRangeForTrait(const std::string& trait, int& min, int& max) {
    min = 0;
    max = kNumberCount;
    if (trait == "range_low") {
        min = 0;
        max = 40;
        return true;
    }
    if (trait == "range_mid") {
        min = 20;
        max = 60;
        return true;
    }
    if (trait == "range_high") {
        min = 40;
        max = 80;
        return true;
    }
    // Covers seven overlapping spans of twenty, from range_1-20 and range_11-30 up to range_61-80.
    for (int j = 0; j <= 60; j += 10) {
        if (trait == fmt::format("range_{}-{}", j + 1, j + 20)) {
            min = j;
            max = j + 20;
            return true;
        }
    }
    return false;
}

KenoBoard::KenoBoard(std::string name) : engine::Object(std::move(name)) {}

KenoBoard::~KenoBoard() = default;

void KenoBoard::awake() {
    if (!_kenoGame.wasSet()) {
        if (KenoGame* game = findInParents<KenoGame>()) _kenoGame = game->refAs<KenoGame>();
    }
}

KenoGame* KenoBoard::kenoGame() const {
    if (KenoGame* game = _kenoGame.get()) return game;
    if (KenoGame* game = findInParents<KenoGame>()) return game;
    return KenoGame::instance();
}

void KenoBoard::setKenoGame(KenoGame* game) {
    _kenoGame = game != nullptr ? game->refAs<KenoGame>() : engine::Ref<KenoGame>();
}

const LocationContext* KenoBoard::currentLocation() const {
    const KenoGame* game = kenoGame();
    return game != nullptr ? game->currentLocation() : nullptr;
}

bool KenoBoard::isSelected(int number) const {
    return std::find(_selectedNumbers.begin(), _selectedNumbers.end(), number) != _selectedNumbers.end();
}

void KenoBoard::init(int maxSelects) {
    // The limit comes first because each pick removed below refreshes the hint from it; the last
    // refresh is for a board that was already empty.
    _maxSelectsAllowed = maxSelects;
    clearPicks();
    BoardInitEvent.raise();
    refreshPickText();
}

void KenoBoard::selectNumber(int number, bool wasAuto) {
    if (static_cast<int>(_selectedNumbers.size()) >= _maxSelectsAllowed) return;
    // A number is picked once; anything off the board would skew the pay-table row.
    if (number < 1 || number > kNumberCount || isSelected(number)) return;
    _selectedNumbers.push_back(number);
    NumberSelectedEvent.raise(number, wasAuto);
    refreshPickText();
}

void KenoBoard::unSelectNumber(int number, bool /*wasAuto*/) {
    auto it = std::find(_selectedNumbers.begin(), _selectedNumbers.end(), number);
    if (it == _selectedNumbers.end()) return;
    _selectedNumbers.erase(it);
    NumberUnselectedEvent.raise(number);
    refreshPickText();
}

void KenoBoard::clearPicks(bool byPlayer) {
    // Taken before the loop empties the list, since this is the number to be remembered.
    const int count = static_cast<int>(_selectedNumbers.size());
    while (!_selectedNumbers.empty()) unSelectNumber(_selectedNumbers.back());
    // The table clearing an empty board must not forget how many the player picked last time.
    if (count > 0 || byPlayer) {
        if (engine::Preferences* prefs = engine::Preferences::instance())
            prefs->setInt(kAutoPickSelectsKey, count);
    }
    PicksClearedEvent.raise();
}

// The count comes from the picks on the board, else the remembered number, else the location's
// maximum. A player with five picks gets five new ones; a remembered 0 leads to the maximum.
void KenoBoard::autoPick(bool ranged) {
    engine::Preferences* prefs = engine::Preferences::instance();
    int count = static_cast<int>(_selectedNumbers.size());
    if (count == 0 && prefs != nullptr) count = prefs->getInt(kAutoPickSelectsKey, 0);
    if (count == 0) {
        const LocationContext* location = currentLocation();
        count = location != nullptr ? location->maxSelects() : _maxSelectsAllowed;
    }
    // On an empty board the clearPicks call below stores nothing, so a count taken from the
    // maximum has to be saved here.
    if (prefs != nullptr) prefs->setInt(kAutoPickSelectsKey, count);
    clearPicks();

    int min = 0;
    int max = kNumberCount;
    getAutoPickRange(min, max, ranged);
    std::vector<int> candidates;
    for (int n = min + 1; n <= max; ++n) candidates.push_back(n);
    // Each drawn number leaves the candidates, so none repeats and a range of twenty yields at
    // most twenty picks. selectNumber still applies the board's own limit.
    for (int i = 0; i < count && !candidates.empty(); ++i) {
        const int index = engine::Random::range(0, static_cast<int>(candidates.size()));
        const int number = candidates[static_cast<std::size_t>(index)];
        candidates.erase(candidates.begin() + index);
        selectNumber(number, true);
    }
    AutoPickEvent.raise();
}

void KenoBoard::getAutoPickRange(int& min, int& max, bool ranged) const {
    min = 0;
    max = kNumberCount;
    if (!ranged) return;
    DailyGoalManager* goals = DailyGoalManager::instance();
    if (goals == nullptr) return;
    const DailyGoalContext* goal =
        goals->getGoalByObjectiveIndex(DailyGoalContext::ObjectiveIndex::ROTATION_17);
    // A finished goal no longer narrows the range, so picks come from the whole board again.
    if (goal == nullptr || goal->complete()) return;
    autoPickRangeForTrait(goal->trait(), min, max);
}

void KenoBoard::reset() {
    _matchedNumbers = 0;
    ResetEvent.raise();
}

void KenoBoard::notifyWinningNumber(int number, bool wasPower) {
    NumberWonEvent.raise(number, wasPower);
}

void KenoBoard::notifyMatchedNumber() {
    SoundManager* sound = SoundManager::instance();
    const LocationContext* location = currentLocation();
    if (sound != nullptr && location != nullptr) {
        if (location->usesIncrementalSounds()) {
            const auto& clips = location->ballSounds();
            if (!clips.empty()) {
                // The clip follows the matches so far and stays on the last one: with three clips,
                // four matches play 0, 1, 2 and 2. The counter therefore goes up only after the
                // sound is chosen.
                const std::size_t index =
                    std::min(static_cast<std::size_t>(std::max(_matchedNumbers, 0)), clips.size() - 1);
                sound->playSound(clips[index]);
            }
        } else {
            sound->playSound(location->winSound());
        }
    }
    _matchedNumbers += 1;
    MatchedNumberEvent.raise();
}

void KenoBoard::notifyLosingNumber() {
    const LocationContext* location = currentLocation();
    // Where sounds build up with each match, a miss stays silent.
    if (location == nullptr || location->usesIncrementalSounds()) return;
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(location->loseSound());
}

std::string KenoBoard::pickHint(int remaining) {
    if (remaining > 0)
        return fmt::format("Pick up to <color=\"white\">{}</color> {}", remaining, remaining == 1 ? "number" : "numbers");
    return "Now press <color=\"white\">PLAY!</color>";
}

void KenoBoard::refreshPickText() {
    if (pickText == nullptr) return;
    pickText->setText(pickHint(_maxSelectsAllowed - static_cast<int>(_selectedNumbers.size())));
}

KenoBoardItem* KenoBoard::item(int number) const {
    for (KenoBoardItem* cell : _items) {
        // addItem keeps null out of the list, so cells are used here unchecked.
        if (cell->number() == number) return cell;
    }
    return nullptr;
}

void KenoBoard::addItem(KenoBoardItem* item) {
    if (item != nullptr) _items.push_back(item);
}
