/*
 * Ties the powerup button to the keno table and to the player's profile. A click only asks the
 * table to start a powerup; the pressed look and the lock follow from the table's events, so the
 * button shows what the table really did. The table is looked up in awake and again in start, then
 * start copies the current state before subscribing. Profile updates refresh the amount and the
 * icon.
 */
#include "keno/PowerupButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/ControlLook.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

using velmora::data::UserInfo;

PowerupButton::PowerupButton(std::string name) : engine::Button(std::move(name)) {}

PowerupButton::~PowerupButton() = default;

void PowerupButton::awake() {
    // A reference set beforehand wins over this lookup, and start falls back to the KenoGame
    // instance if both leave it null.
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void PowerupButton::start() {
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    refreshAmount();
    if (kenoGame != nullptr) {
        // Events report only later changes, so a round already being played has to be read here
        // once.
        if (kenoGame->state() == KenoGameState::PLAYING) setInteractable(false);
        // A powerup resumed by the table before this button's first frame.
        if (kenoGame->powerupActive()) {
            setSelected(true);
            setInteractable(false);
        }
    }
    subscribeToEvents(true);
}

void PowerupButton::onDestroy() {
    subscribeToEvents(false);
}

void PowerupButton::subscribeToEvents(bool subscribe) {
    // The flag makes repeated calls harmless: a second subscribe adds no handlers, and onDestroy
    // without a start has nothing to undo.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        // The handlers capture this, so they must not stay connected once the button is destroyed.
        _stateConnection.disconnect();
        _activatedConnection.disconnect();
        _endedConnection.disconnect();
        _userInfoConnection.disconnect();
        return;
    }
    if (kenoGame != nullptr) {
        _stateConnection =
            engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent, [this](KenoGameState s) {
                // Other states leave the button as it is.
                if (s == KenoGameState::PICKING_NUMBERS) setInteractable(true);
                if (s == KenoGameState::PLAYING) setInteractable(false);
            });
        _activatedConnection = engine::ScopedConnection(kenoGame->PowerupActivatedEvent, [this] {
            setSelected(true);
            setInteractable(false);
        });
        // Only the pressed look ends here. The button stays locked until the table next reports
        // PICKING_NUMBERS.
        _endedConnection =
            engine::ScopedConnection(kenoGame->PowerupEndedEvent, [this] { setSelected(false); });
    }
    _userInfoConnection =
        engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] { refreshAmount(); });
}

void PowerupButton::onClick() {
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    if (kenoGame != nullptr) kenoGame->activatePowerup();
}

void PowerupButton::refreshAmount() {
    const UserInfo* user = UserInfo::instance();
    if (amountText != nullptr) amountText->setText(Utils::formatAmount(user->Powerups()));
    if (powerupImage != nullptr) {
        // Remaining power plays count too: with 0 powerups and 4 power plays left the icon keeps
        // its colours.
        const bool canPower = user->Powerups() > 0 || user->PowerPlays() > 0;
        powerupImage->setSprite(canPower ? powerupSprite : desatPowerupSprite);
    }
}

void PowerupButton::setSelected(bool selected) {
    // The flag changes at once, while the two images take kFadeDuration to catch up.
    _isSelected = selected;
    const float alpha = selected ? 1.0f : 0.0f;
    ControlLook::fade(pressedImage, alpha, kFadeDuration);
    ControlLook::fade(glowOverlay, alpha, kFadeDuration);
}
