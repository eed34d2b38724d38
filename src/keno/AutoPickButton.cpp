/*
 * Keeps the button's pressed look in step with the stored auto-pick count and its usability in
 * step with the round. The look is never set by the tap itself: onClick() only asks the board to
 * pick, and the board's events lead back to refreshLook(), which reads the preference again.
 * awake() and start() find the table and board first, and start() subscribes last, because
 * connections are made only to objects already found.
 */
#include "keno/AutoPickButton.h"

#include "engine/platform/Preferences.h"
#include "keno/ControlLook.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"

AutoPickButton::AutoPickButton(std::string name) : engine::Button(std::move(name)) {}

AutoPickButton::~AutoPickButton() = default;

void AutoPickButton::awake() {
    // Only fills what the prefab left unset; start() tries again through KenoGame::instance() if
    // no table is found here.
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void AutoPickButton::start() {
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();
    // The state event reports changes only, so a round already running when the button starts has
    // to be read here.
    if (kenoGame != nullptr && kenoGame->state() == KenoGameState::PLAYING) setInteractable(false);
    refreshLook();
    subscribeToEvents(true);
}

void AutoPickButton::onDestroy() {
    subscribeToEvents(false);
}

void AutoPickButton::subscribeToEvents(bool subscribe) {
    // Repeated calls do nothing, so onDestroy() is harmless even if start() never ran.
    if (subscribe == _subscribedToEvents) return;
    // Set even when the board or table is null, so a second subscribe call would not add the
    // connections skipped below.
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _autoPickConnection.disconnect();
        _clearedConnection.disconnect();
        _selectedConnection.disconnect();
        _unselectedConnection.disconnect();
        _stateConnection.disconnect();
        return;
    }
    if (kenoBoard != nullptr) {
        _autoPickConnection = engine::ScopedConnection(kenoBoard->AutoPickEvent, [this] { refreshLook(); });
        _clearedConnection =
            engine::ScopedConnection(kenoBoard->PicksClearedEvent, [this] { refreshLook(); });
        // An auto-pick selects by itself and refreshes once when it is done.
        _selectedConnection =
            engine::ScopedConnection(kenoBoard->NumberSelectedEvent, [this](int /*number*/, bool wasAuto) {
                if (!wasAuto) refreshLook();
            });
        _unselectedConnection = engine::ScopedConnection(kenoBoard->NumberUnselectedEvent,
                                                         [this](int /*number*/) { refreshLook(); });
    }
    if (kenoGame != nullptr) {
        _stateConnection =
            engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent, [this](KenoGameState s) {
                // States other than these two leave the button as it was.
                if (s == KenoGameState::PICKING_NUMBERS) setInteractable(true);
                if (s == KenoGameState::PLAYING) setInteractable(false);
            });
    }
}

void AutoPickButton::onClick() {
    if (kenoBoard != nullptr) kenoBoard->autoPick(false);
}

void AutoPickButton::refreshLook() {
    engine::Preferences* prefs = engine::Preferences::instance();
    // A stored count of 5 gives alpha 1 on both images; 0, a missing key or no preferences object
    // gives alpha 0. The flag changes at once, while the images take kFadeDuration to follow.
    _isPressed = prefs != nullptr && prefs->getInt(KenoBoard::kAutoPickSelectsKey, 0) > 0;
    const float alpha = _isPressed ? 1.0f : 0.0f;
    ControlLook::fade(pressedImage, alpha, kFadeDuration);
    ControlLook::fade(glowOverlay, alpha, kFadeDuration);
}
