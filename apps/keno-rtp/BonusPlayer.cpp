/*
 * Presses one randomly chosen interactable button of the open bonus game, or reports false when
 * there is nothing to press.
 */
#include "BonusPlayer.h"

#include "engine/widgets/Button.h"

#include <vector>


bool BonusPlayer::pressSomething() {
    MiniGame* game = MiniGame::instance();
    if (game == nullptr || game->gameEnded()) return false;
    std::vector<engine::Button*> buttons = engine::interactableButtons(game);
    if (buttons.empty()) return false;
    buttons[static_cast<std::size_t>(_random() % buttons.size())]->click();
    return true;
}
