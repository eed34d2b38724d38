/*
 * Turns taps, holds and keys into rounds, and keeps the button's look in step with the table. Each
 * route ends in play(), which hands the round to KenoGame; the game's state events then come back
 * to lock the button, free it again and, with auto-spin on, schedule the next play(). Whether
 * auto-spin is on is kept in KenoGame, while this class holds the hold and between-rounds timers
 * and the press flags. The scene references have to be found before the events are subscribed to.
 */
#include "keno/PlayButton.h"

#include "engine/World.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/ControlNotif.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "ui/PopupId.h"
#include "ui/PopupManager.h"

#include <algorithm>

using velmora::data::UserInfo;
using velmora::system::PopupId;
using velmora::system::PopupManager;

PlayButton::PlayButton(std::string name) : engine::Button(std::move(name)) {
    // Usable once the table opens a location and starts picking.
    setInteractable(false);
}

PlayButton::~PlayButton() = default;

bool PlayButton::keepsAutoSpin(int popupId) {
    // A popup id not listed here stops auto-spin, and so will a new one until it is added.
    switch (static_cast<PopupId>(popupId)) {
        case PopupId::ACHIEVEMENTS:
        case PopupId::DAILY_GOALS:
        case PopupId::LEVEL_UP:
        case PopupId::SETTINGS:
        case PopupId::CHEAT:
        case PopupId::TIMED_CHALLENGE:
        case PopupId::TIMED_CHALLENGE_BADGES: return true;
        default: return false;
    }
}

std::string PlayButton::label(bool autoSpin, bool powerUp) {
    // The line breaks matter beyond the layout: refreshTexts counts them to choose the font size.
    // "AUTO\nPOWER\nPLAY" has two, so three lines, and gets size 38.
    std::string text = autoSpin ? "AUTO\n" : "";
    text += powerUp ? "POWER\nPLAY" : "PLAY";
    return text;
}

float PlayButton::labelFontSize(int lines) {
    // The round face narrows towards its foot, where "… Remaining" sits under a powered label.
    if (lines <= 1) return 62;
    return lines == 2 ? 46 : 38;
}

std::string PlayButton::powerPlaysLabel(int powerPlays) {
    return std::to_string(powerPlays) + " Remaining";
}

// --- lifecycle ------------------------------------------------------------------------------------

void PlayButton::awake() {
    // References already set by the prefab builder are kept; only unset ones are looked up.
    if (kenoGame == nullptr) kenoGame = findInParents<KenoGame>();
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();
}

void PlayButton::start() {
    // Second try, for a button that has no table among its parents: by now the shared instance may
    // exist.
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    if (kenoBoard == nullptr && kenoGame != nullptr) kenoBoard = kenoGame->kenoBoard();

    // The table may have opened a location (and resumed a powerup) before this button's first frame.
    if (kenoGame != nullptr) {
        if (kenoGame->state() == KenoGameState::PICKING_NUMBERS) setInteractable(true);
        if (kenoGame->state() == KenoGameState::PLAYING) setInteractable(false);
        _powerUpActive = kenoGame->powerupActive();
    }
    applyPowerLook();
    // Instant, so the label opens in its right colour instead of fading to it.
    refreshTexts(true);
    if (glowOverlay != nullptr) glowOverlay->setAlpha(0);
    // Comes after the lookups above: without a table its events are skipped, and the subscribed
    // flag then turns away a second attempt.
    subscribeToEvents(true);
}

void PlayButton::update() {
    engine::Button::update();
    engine::World* w = world();
    // Keys count only while the button is interactable, so unlike a pointer press they do nothing
    // during a round.
    if (w == nullptr || !isInteractable()) return;
    if (!w->input().getKeyDown(engine::Key::SPACE) && !w->input().getKeyDown(engine::Key::ENTER)) return;
    engine::EventSystem* events = engine::EventSystem::of(w);
    if (events == nullptr) return;
    // Casts a ray at the middle of the button, as a finger would touch it. If a popup lies over
    // that point, the hit is some other object and the key is ignored.
    const engine::Vec2 centre = localToWorld().apply(rectMin() + rectSize() * 0.5f);
    engine::Object* hit = events->raycast(centre);
    if (hit == nullptr || (hit != this && !hit->isDescendantOf(this))) return;
    // Drops the waiting next round first, so that it can't start on top of what this key press
    // does.
    cancelTimer(_autoSpinBetweenTween);
    if (autoSpinActive()) {
        kenoGame->setAutoSpinActive(false);
    } else {
        play();
    }
}

void PlayButton::onDisable() {
    engine::Button::onDisable();
    // A press the button can no longer see end must not turn into auto-spin later.
    cancelTimer(_autoSpinStartTween);
    _autoSpinButtonHeld = false;
    _isPointerOver = false;
}

void PlayButton::onDestroy() {
    subscribeToEvents(false);
}

void PlayButton::subscribeToEvents(bool subscribe) {
    // Makes repeated calls harmless: start() and onDestroy() can't connect or disconnect twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _stateConnection.disconnect();
        _powerupActivatedConnection.disconnect();
        _powerupEndedConnection.disconnect();
        _autoSpinConnection.disconnect();
        _userInfoConnection.disconnect();
        _popupOpenedConnection.disconnect();
        return;
    }
    if (kenoGame != nullptr) {
        _stateConnection =
            engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent,
                                     [this](KenoGameState state) { onKenoGameStateChanged(state); });
        _powerupActivatedConnection =
            engine::ScopedConnection(kenoGame->PowerupActivatedEvent, [this] { onPowerupActivated(); });
        _powerupEndedConnection =
            engine::ScopedConnection(kenoGame->PowerupEndedEvent, [this] { onPowerupEnded(); });
        _autoSpinConnection = engine::ScopedConnection(kenoGame->AutoSpinChangedEvent,
                                                       [this](bool active) { onAutoSpinChanged(active); });
    }
    _userInfoConnection =
        engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] { onUserInfoUpdated(); });
    connectPopupManager();
}

void PlayButton::connectPopupManager() {
    // Called on subscribing and again at the start of each round, so it must not connect a second
    // time. If there is no popup manager yet, it leaves things as they are for the next try.
    if (_popupOpenedConnection.connected()) return;
    if (PopupManager* popups = PopupManager::instance()) {
        _popupOpenedConnection = engine::ScopedConnection(popups->PopupOpenedEvent,
                                                          [this](int popupId) { onPopupOpened(popupId); });
    }
}

// --- pressing -------------------------------------------------------------------------------------

void PlayButton::onPointerDown(engine::PointerEventData& data) {
    engine::Button::onPointerDown(data);
    cancelTimer(_autoSpinStartTween);
    // The hold is timed even while the button is not interactable. That is how auto-spin can be
    // switched on mid-round: play() then returns at once, and the return to picking schedules the
    // first automatic round.
    _autoSpinStartTween = engine::Timer::after(this, autoSpinHoldTime, [this] {
                              // The timer has fired, so its id is cleared before anything else can
                              // try to cancel it.
                              _autoSpinStartTween = 0;
                              onHoldElapsed();
                          }).id();
}

void PlayButton::onHoldElapsed() {
    // A long press while auto-spin is already on does nothing here. The held flag stays false, so
    // the release counts as a tap and stops auto-spin.
    if (kenoGame == nullptr || kenoGame->autoSpinActive()) return;
    // Set before play(), which may switch auto-spin straight off again when there are no picks.
    // The release must still be swallowed then, or it would count as a tap and call play() once
    // more.
    _autoSpinButtonHeld = true;
    kenoGame->setAutoSpinActive(true);
    play();
}

void PlayButton::onPointerUp(engine::PointerEventData& data) {
    engine::Button::onPointerUp(data);
    // Let go before the hold time was up, so this press may only be a tap.
    cancelTimer(_autoSpinStartTween);
    if (_autoSpinButtonHeld) {
        // This press started auto-spin; letting go keeps it running.
        _autoSpinButtonHeld = false;
        return;
    }
    // A cancelled press (the app paused) reports no hit: it is not a tap.
    const bool releasedOver =
        _isPointerOver && data.hit != nullptr && (data.hit == this || data.hit->isDescendantOf(this));
    if (!releasedOver) return;
    // A tap between two rounds must also drop the round that is waiting to start.
    cancelTimer(_autoSpinBetweenTween);
    if (autoSpinActive()) {
        kenoGame->setAutoSpinActive(false);
    } else {
        play();
    }
}

void PlayButton::onPointerEnter(engine::PointerEventData& data) {
    engine::Button::onPointerEnter(data);
    _isPointerOver = true;
}

void PlayButton::onPointerExit(engine::PointerEventData& data) {
    engine::Button::onPointerExit(data);
    _isPointerOver = false;
}

void PlayButton::play() {
    // This check lets timers and holds call play() at any moment: during a round it simply does
    // nothing.
    if (!isInteractable() || kenoGame == nullptr) return;
    if (kenoBoard == nullptr || kenoBoard->selectedNumbers().empty()) {
        if (notif != nullptr) notif->show(true);
        // The next automatic round is scheduled only when a round returns to picking. No round
        // starts here, so auto-spin would stay on with nothing to carry it forward.
        kenoGame->setAutoSpinActive(false);
        return;
    }
    if (notif != nullptr) notif->hide();
    if (betNotif != nullptr) betNotif->hide();
    kenoGame->play();
}

// --- table and profile events ---------------------------------------------------------------------

void PlayButton::onKenoGameStateChanged(KenoGameState state) {
    if (state == KenoGameState::PLAYING) {
        // The popup manager may have come up after this button's first frame.
        connectPopupManager();
        setInteractable(false);
        fadeGlow(1);
        // The powered label has its own mid-round colour, so the flag is read at the start of the
        // round.
        moveTextColor(_powerUpActive ? spinningPowerTextColor : spinningTextColor);
        return;
    }
    // Other states leave the button as it is.
    if (state != KenoGameState::PICKING_NUMBERS) return;
    // Must come before the next round is scheduled, since play() refuses while the button is not
    // interactable.
    setInteractable(true);
    if (autoSpinActive()) {
        // At most one round may be waiting, even if the picking state is reported twice.
        cancelTimer(_autoSpinBetweenTween);
        _autoSpinBetweenTween = engine::Timer::after(this, autoSpinBetweenTime, [this] {
                                    _autoSpinBetweenTween = 0;
                                    play();
                                }).id();
        // Skips showIdle, so the glow and the mid-round label colour last through the pause
        // between automatic rounds.
        return;
    }
    showIdle();
}

void PlayButton::onAutoSpinChanged(bool active) {
    refreshTexts();
    if (active) return;
    // Stopping auto-spin drops whatever was scheduled: the next round and a press being held.
    engine::Tween::cancel(this);
    // The ids go back to 0 with the timers, because 0 is what the accessors and cancelTimer take
    // to mean that none is running.
    _autoSpinStartTween = 0;
    _autoSpinBetweenTween = 0;
    // Stopped while waiting between rounds: the button would otherwise keep the mid-round glow.
    if (kenoGame != nullptr && kenoGame->state() == KenoGameState::PICKING_NUMBERS) showIdle();
}

void PlayButton::onPowerupActivated() {
    // Set first, as all three calls below read the flag or depend on the look it selects.
    _powerUpActive = true;
    applyPowerLook();
    refreshPowerPlays();
    refreshTexts();
}

void PlayButton::onPowerupEnded() {
    _powerUpActive = false;
    applyPowerLook();
    refreshTexts();
}

void PlayButton::onUserInfoUpdated() {
    // Keeps the remaining count current when the profile changes, even while its text is hidden.
    refreshPowerPlays();
}

void PlayButton::onPopupOpened(int popupId) {
    // Since autoSpinActive() is false without a table, getting past this line means kenoGame is
    // set.
    if (keepsAutoSpin(popupId) || !autoSpinActive()) return;
    kenoGame->setAutoSpinActive(false);
}

// --- look -----------------------------------------------------------------------------------------

void PlayButton::refreshTexts(bool instant) {
    const bool autoSpin = autoSpinActive();
    if (autoPlayText != nullptr) autoPlayText->setText(autoSpin ? kTapToStopText : kHoldForAutoText);
    if (buttonText != nullptr) {
        const std::string text = label(autoSpin, _powerUpActive);
        buttonText->setText(text);
        // One more than the number of line breaks gives the lines: "PLAY" has none and gets 62,
        // "AUTO\nPLAY" has one and gets 46.
        buttonText->setFontSize(labelFontSize(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1));
    }
    moveTextColor(_powerUpActive ? powerTextColor : normalTextColor, instant);
    if (autoRing != nullptr) autoRing->setColor(autoSpin ? autoRingColorOn : autoRingColorOff);
}

void PlayButton::refreshPowerPlays() {
    if (powerPlayText != nullptr) powerPlayText->setText(powerPlaysLabel(UserInfo::instance()->PowerPlays()));
}

void PlayButton::applyPowerLook() {
    if (powerPlayText != nullptr) powerPlayText->setActive(_powerUpActive);
    if (colorRing != nullptr) colorRing->setColor(_powerUpActive ? powerRingColor : normalRingColor);
    if (glowOverlay != nullptr) {
        // The glow's opacity belongs to the round's fade; only its tint follows the powerup.
        engine::Color glow = _powerUpActive ? powerGlowColor : normalGlowColor;
        glow.a = glowOverlay->alpha();
        glowOverlay->setColor(glow);
    }
    // The text has just been made visible, so it is filled with the present count.
    if (_powerUpActive) refreshPowerPlays();
}

void PlayButton::showIdle() {
    fadeGlow(0);
    moveTextColor(_powerUpActive ? powerTextColor : normalTextColor);
}

void PlayButton::fadeGlow(float alpha) {
    if (glowOverlay == nullptr) return;
    // Stops the fade still running, or two tweens would pull the opacity towards different values
    // when a round starts or ends quickly.
    _glowTween.cancel();
    _glowTween = engine::Tween::alpha(glowOverlay, alpha, kFadeDuration);
}

void PlayButton::moveTextColor(engine::Color color, bool instant) {
    if (buttonText == nullptr) return;
    // Cancelled in the instant case too; a fade still running would otherwise overwrite the colour
    // set below.
    _textColorTween.cancel();
    if (instant) {
        buttonText->setColor(color);
        return;
    }
    _textColorTween = engine::Tween::color(buttonText, color, kFadeDuration);
}

void PlayButton::cancelTimer(engine::TweenId& id) {
    // Takes the id by reference so that it is always left at 0, and a second cancel does nothing.
    if (id != 0) engine::Tween::cancel(id);
    id = 0;
}

bool PlayButton::autoSpinActive() const {
    // Callers use kenoGame without a check of their own once this returns true, so the null test
    // has to stay part of the answer.
    return kenoGame != nullptr && kenoGame->autoSpinActive();
}
