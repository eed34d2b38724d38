/*
 * Turns a click into a bet of the table's maximum and shows, through two faded pictures, whether
 * the current bet is that maximum. awake() and start() find the table, then start() copies its
 * present state and subscribes; after that the state and bet events drive the look.
 */
#include "keno/MaxBetButton.h"

#include "keno/ControlLook.h"
#include "keno/ControlNotif.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"

using velmora::data::UserInfo;

MaxBetButton::MaxBetButton(std::string name) : engine::Button(std::move(name)) {}

MaxBetButton::~MaxBetButton() = default;

void MaxBetButton::awake() {
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void MaxBetButton::start() {
    // A second try, for when awake() found no table; it must come before subscribeToEvents(),
    // which connects nothing without one.
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    if (kenoGame != nullptr) {
        // State changes that came before the subscription are made up for here.
        if (kenoGame->state() == KenoGameState::PLAYING) setInteractable(false);
        if (kenoGame->state() == KenoGameState::PICKING_NUMBERS) setSelected(kenoGame->isMax());
    }
    subscribeToEvents(true);
}

void MaxBetButton::onDestroy() {
    subscribeToEvents(false);
}

void MaxBetButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _stateConnection.disconnect();
        _betConnection.disconnect();
        return;
    }
    if (kenoGame == nullptr) return;
    _stateConnection = engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent, [this](KenoGameState s) {
        if (s == KenoGameState::PICKING_NUMBERS) {
            setInteractable(true);
            // The round may have changed the coins, and with them what the largest bet is.
            setSelected(kenoGame->isMax());
        }
        if (s == KenoGameState::PLAYING) setInteractable(false);
    });
    _betConnection = engine::ScopedConnection(
        kenoGame->BetAmountSetEvent,
        [this](int amount, bool isMax, bool wasAdjusted) { onBetAmountSet(amount, isMax, wasAdjusted); });
}

void MaxBetButton::onClick() {
    // The highlight is left to onBetAmountSet(), so it follows the bet the table reports.
    if (kenoGame != nullptr) kenoGame->setBet(kenoGame->maxBet(), false);
}

void MaxBetButton::onBetAmountSet(int amount, bool isMax, bool wasAdjusted) {
    setSelected(isMax);
    // With 30 coins and a bet of 50 the bubble is not shown, even if the bet was adjusted.
    if (wasAdjusted && UserInfo::instance()->Coins() >= amount && notif != nullptr) notif->show(true);
}

void MaxBetButton::setSelected(bool selected) {
    _isSelected = selected;
    const float alpha = selected ? 1.0f : 0.0f;
    ControlLook::fade(pressedImage, alpha, kFadeDuration);
    ControlLook::fade(glowOverlay, alpha, kFadeDuration);
}
