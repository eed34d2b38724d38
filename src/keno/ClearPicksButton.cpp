/*
 * Clears the board on a click and shows by its pressed image whether that click found nothing to
 * clear. Table state events switch it on for PICKING_NUMBERS and off for PLAYING, and a new pick
 * on the board releases the pressed look. The table and board must be found before
 * subscribeToEvents runs, since it skips whichever is null.
 */
#include "keno/ClearPicksButton.h"

#include "engine/platform/Preferences.h"
#include "keno/ControlLook.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"

ClearPicksButton::ClearPicksButton(std::string name) : engine::Button(std::move(name)) {
    // Usable once the table opens a location and starts picking.
    setInteractable(false);
}

ClearPicksButton::~ClearPicksButton() = default;

void ClearPicksButton::awake() {
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void ClearPicksButton::start() {
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();
    // The table may already be picking by now, and the event for that change would have gone by
    // before the subscription.
    if (kenoGame != nullptr && kenoGame->state() == KenoGameState::PICKING_NUMBERS) setInteractable(true);
    subscribeToEvents(true);
}

void ClearPicksButton::onDestroy() {
    subscribeToEvents(false);
}

void ClearPicksButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _selectedConnection.disconnect();
        _stateConnection.disconnect();
        return;
    }
    if (kenoBoard != nullptr) {
        _selectedConnection = engine::ScopedConnection(
            kenoBoard->NumberSelectedEvent, [this](int /*number*/, bool /*wasAuto*/) { setSelected(false); });
    }
    if (kenoGame != nullptr) {
        _stateConnection =
            engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent, [this](KenoGameState s) {
                if (s == KenoGameState::PICKING_NUMBERS) setInteractable(true);
                if (s == KenoGameState::PLAYING) setInteractable(false);
            });
    }
}

void ClearPicksButton::onClick() {
    if (kenoBoard == nullptr) return;
    // Passing true stores the removed count even when it is 0. Clearing three picks stores 3 and
    // leaves the button released; a second click stores 0 and presses it.
    kenoBoard->clearPicks(true);
    // Nothing was left to clear: the board forgets its count and the next auto-pick fills the maximum.
    engine::Preferences* prefs = engine::Preferences::instance();
    setSelected(prefs == nullptr || prefs->getInt(KenoBoard::kAutoPickSelectsKey, 0) <= 0);
}

void ClearPicksButton::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    ControlLook::fade(pressedImage, selected ? 1.0f : 0.0f, kFadeDuration);
}
