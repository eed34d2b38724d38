/*
 * Cracks an egg on the tap: the outcome is drawn, the whole egg gives way to the broken one, and
 * the game is told last, once the pictures are in place.
 */
#include "locations/minigames/DinoMiniGameEgg.h"

#include "engine/Random.h"
#include "locations/minigames/DinoMiniGame.h"
#include "locations/minigames/MiniGameRules.h"

DinoMiniGameEgg::DinoMiniGameEgg(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void DinoMiniGameEgg::onClick() {
    if (_dinoGame == nullptr || _selected || !_dinoGame->takesTap()) return;
    _selected = true;
    const bool success = MiniGameRules::familyTapSucceeds(MiniGameContext::MiniGame::NEANDERTHAL,
                                                          _dinoGame->currentRound(), 0, engine::Random::value());
    if (unbrokenEgg != nullptr) unbrokenEgg->setActive(false);
    if (brokenEgg != nullptr) brokenEgg->setActive(true);
    // A losing egg keeps its dinosaur hidden, so just the empty shell shows.
    if (dino != nullptr) dino->setActive(success);
    _dinoGame->openEgg(success);
}
