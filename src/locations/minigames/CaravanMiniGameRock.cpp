/*
 * Turns a tap into gold or a scorpion. The outcome is drawn at the moment of the tap, so no rock
 * hides a fixed result; the rock shows it and then passes it to the game, which handles pay and
 * rounds.
 */
#include "locations/minigames/CaravanMiniGameRock.h"

#include "engine/Random.h"
#include "engine/widgets/Image.h"
#include "locations/minigames/CaravanMiniGame.h"
#include "locations/minigames/MiniGameRules.h"

CaravanMiniGameRock::CaravanMiniGameRock(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void CaravanMiniGameRock::onClick() {
    if (_caravanGame == nullptr || _selected || !_caravanGame->takesTap()) return;
    const bool success = MiniGameRules::familyTapSucceeds(MiniGameContext::MiniGame::CARAVAN,
                                                          _caravanGame->currentRound(), 0, engine::Random::value());
    // Taken before anything else, so the end-of-game reveal never picks this rock.
    _selected = true;
    showWinner(success);
    _caravanGame->pickUpRock(success);
}

// Shared by the tap and the game's final reveal.
void CaravanMiniGameRock::showWinner(bool winner) {
    if (rockImage != nullptr) rockImage->setSprite(winner ? goldSprite : scorpionSprite);
}
