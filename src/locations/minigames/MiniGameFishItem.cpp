/*
 * Handles one fish from reset to pick. init clears the last result and makes the fish tappable; a
 * tap then decides win or loss from the round's odds, shows the mark and amount, and reports both
 * to the game.
 */
#include "locations/minigames/MiniGameFishItem.h"

#include "engine/Random.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/FishMiniGame.h"
#include "util/Utils.h"

void MiniGameFishItem::bind() {
    if (button != nullptr) button->ClickedEvent.add([this] { onClick(); });
}

void MiniGameFishItem::init(const std::string& sprite) {
    setInteractable(true);
    _isWinner = false;
    if (winningObject != nullptr) winningObject->setActive(false);
    if (losingObject != nullptr) losingObject->setActive(false);
    if (overlayText != nullptr) overlayText->setActive(false);
    if (fishImage != nullptr) fishImage->setSprite(sprite);
}

void MiniGameFishItem::setInteractable(bool interactable) {
    // The fish keeps its own flag beside the button's, so onClick refuses a picked fish even when
    // called directly.
    _interactable = interactable;
    if (button != nullptr) button->setInteractable(interactable);
}

void MiniGameFishItem::onClick() {
    if (fishGame == nullptr || fishGame->state() == MiniGame::MiniGameState::WAITING || !_interactable ||
        !fishGame->takesTap())
        return;
    setInteractable(false);
    const int round = fishGame->currentRound();
    // A round past the end of the odds list has odds 0, so only the game's first two picks can win
    // there.
    const float odds = round < static_cast<int>(fishGame->fishOdds().size())
                           ? fishGame->fishOdds()[static_cast<std::size_t>(round)]
                           : 0.0f;
    // A chance of 0 never wins, even on a draw of exactly 0.
    _isWinner = fishGame->currentFish() < 2 || (odds > 0 && engine::Random::value() <= odds);
    // The count and value are read before selectFish reports the pick, since both describe a pick
    // made now.
    const bool counted = _isWinner && fishGame->pickCounts();
    if (winningObject != nullptr) winningObject->setActive(counted);
    if (losingObject != nullptr) losingObject->setActive(!counted);
    // A winner that ends the game (a late round's fifth pick) pays nothing, so it shows no amount and
    // reads no multiplier.
    const int value = counted ? fishGame->pickValue() : 0;
    if (overlayText != nullptr) {
        overlayText->setText(counted ? "+" + Utils::formatAmount(value) : "Game Over!");
        overlayText->setActive(true);
    }
    fishGame->selectFish(_isWinner, value);
}
