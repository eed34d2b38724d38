/*
 * Draws a lamp's outcome on the tap, starts the matching genie's appearance and hands the result
 * to the game, which sends the octopus.
 */
#include "locations/minigames/CityMiniGameLamp.h"

#include "engine/Random.h"
#include "engine/Tween.h"
#include "locations/minigames/CityMiniGame.h"
#include "locations/minigames/MiniGameRules.h"

CityMiniGameLamp::CityMiniGameLamp(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

void CityMiniGameLamp::onClick() {
    // Refused before any genie shows: a tap while the octopus swims must not use the lamp up.
    if (_cityGame == nullptr || _selected || !_cityGame->takesTap()) return;
    // The roll goes in as a whole number with the fraction left at 0, the reverse of the rock and
    // egg calls.
    const bool success = MiniGameRules::familyTapSucceeds(MiniGameContext::MiniGame::THE_LOST_CITY,
                                                          _cityGame->currentRound(), engine::Random::range(1, 4), 0);
    _selected = true;
    if (engine::Object* genie = success ? goodGenie : badGenie) {
        genie->setActive(true);
        // The fade runs from 1.0 to 1.5 s, around the octopus's arrival at 1.2 s.
        engine::Tween::alpha(genie, 1, 0.5).setDelay(1.0);
    }
    _cityGame->pickLamp(this, success);
}
