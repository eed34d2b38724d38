/*
 * A planet button that follows its game's rounds and settles its own tap. A round start switches
 * it between the ready and normal look; a tap in its own round decides the outcome, shows it and
 * passes the flight to the game. _wasSelected then freezes the look and refuses more taps.
 */
#include "locations/minigames/SpaceMiniGamePlanet.h"

#include "engine/Random.h"
#include "engine/widgets/Image.h"
#include "locations/minigames/MiniGameRules.h"
#include "locations/minigames/SpaceMiniGame.h"

SpaceMiniGamePlanet::SpaceMiniGamePlanet(std::string name) : engine::Button(std::move(name)) {
    ClickedEvent.add([this] { onClick(); });
}

SpaceMiniGamePlanet::~SpaceMiniGamePlanet() {
    subscribeToEvents(false);
}

void SpaceMiniGamePlanet::start() {
    subscribeToEvents(true);
    // The game announced its first round before this planet started; take that round's look now.
    if (_spaceGame != nullptr) onRoundStarted(_spaceGame->currentRound());
}

void SpaceMiniGamePlanet::onDestroy() {
    subscribeToEvents(false);
}

void SpaceMiniGamePlanet::subscribeToEvents(bool subscribe) {
    // onDestroy and the destructor both unsubscribe, and the flag makes the second call do
    // nothing. _spaceGame has to be set before start, or the planet never hears of a round.
    if (_spaceGame == nullptr || subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _roundStarted = _spaceGame->RoundStartedEvent.add([this](int round) { onRoundStarted(round); });
    } else {
        _spaceGame->RoundStartedEvent.remove(_roundStarted);
    }
}

void SpaceMiniGamePlanet::onRoundStarted(int round) {
    if (_wasSelected || planetImage == nullptr) return;
    planetImage->setSprite(round == _round ? readySprite : normalSprite);
}

void SpaceMiniGamePlanet::onClick() {
    // Refused before anything shows: a tap while another flight is on must not use the planet up.
    if (_spaceGame == nullptr || _wasSelected || _round != _spaceGame->currentRound() || !_spaceGame->takesTap())
        return;
    // The draw is 1, 2 or 3, as range leaves out its upper bound. The outcome is settled here,
    // before the ship moves, so the picture shows it during the flight.
    const bool success = MiniGameRules::familyTapSucceeds(MiniGameContext::MiniGame::OMEGA_CENTAURI,
                                                          _spaceGame->currentRound(), engine::Random::range(1, 4), 0);
    _wasSelected = true;
    if (planetImage != nullptr) planetImage->setSprite(success ? rightSprite : wrongSprite);
    _spaceGame->pickPlanet(this, success);
}
