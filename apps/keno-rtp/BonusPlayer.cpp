#include "BonusPlayer.h"

#include "engine/widgets/Button.h"

#include <vector>

namespace {

void collectButtons(engine::Object* root, std::vector<engine::Button*>& out) {
    for (const auto& child : root->children()) {
        if (!child->activeInHierarchy() || child->isDestroyed()) continue;
        if (auto* button = dynamic_cast<engine::Button*>(child.get())) {
            if (button->isInteractable()) out.push_back(button);
        }
        collectButtons(child.get(), out);
    }
}

}  // namespace

bool BonusPlayer::pressSomething() {
    MiniGame* game = MiniGame::instance();
    if (game == nullptr || game->gameEnded()) return false;
    std::vector<engine::Button*> buttons;
    collectButtons(game, buttons);
    if (buttons.empty()) return false;
    buttons[static_cast<std::size_t>(_random() % buttons.size())]->click();
    return true;
}
