/*
 * Taps the powerup button at most once per round, when the table has no powerup active and the
 * user has a powerup or power play left.
 */
#include "bot/AutoplayBot.h"

#include "engine/World.h"
#include "keno/KenoGame.h"
#include "keno/PowerupButton.h"
#include "profile/UserInfo.h"

namespace {

// Depth-first search; an inactive or destroyed node hides its whole subtree.
PowerupButton* findPowerupButton(engine::Object* root) {
    for (const auto& child : root->children()) {
        if (!child->activeInHierarchy() || child->isDestroyed()) continue;
        if (auto* button = dynamic_cast<PowerupButton*>(child.get())) return button;
        if (PowerupButton* deeper = findPowerupButton(child.get())) return deeper;
    }
    return nullptr;
}

}  // namespace

bool AutoplayBot::powerupWanted() {
    const KenoGame* table = KenoGame::instance();
    if (table == nullptr || table->powerupActive() || _powerupTapRound == _rounds) return false;
    const velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    if (user->Powerups() <= 0 && user->PowerPlays() <= 0) return false;
    PowerupButton* button = findPowerupButton(_world.sceneRoot());
    if (button == nullptr || !button->isInteractable()) return false;
    if (!tap(button)) return false;
    // Set only after a successful tap, so a refused one can be retried in the same round.
    _powerupTapRound = _rounds;
    return true;
}
