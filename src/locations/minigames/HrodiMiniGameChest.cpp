/*
 * Turns a tap on a chest into a result: it draws a random number, lets the rules judge it for the
 * current round, and passes the outcome to the game.
 */
#include "locations/minigames/HrodiMiniGameChest.h"

#include "engine/Random.h"
#include "engine/widgets/Animator.h"
#include "locations/minigames/HrodiMiniGame.h"
#include "locations/minigames/MiniGameRules.h"

HrodiMiniGameChest::HrodiMiniGameChest(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void HrodiMiniGameChest::onClick() {
    // takesTap comes last because it claims the frame; a chest already opened must not use that
    // up.
    if (_hrodiGame == nullptr || _selected || !_hrodiGame->takesTap()) return;
    _selected = true;
    const bool success = MiniGameRules::familyTapSucceeds(MiniGameContext::MiniGame::HRODIJORD,
                                                          _hrodiGame->currentRound(), 0, engine::Random::value());
    if (success && animator != nullptr) animator->play(CHEST_OPEN_ANIM);
    _hrodiGame->openChest(success);
}
