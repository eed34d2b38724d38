/*
 * Shows the current bet on the button and opens or closes the panel of bet items. Taps and the
 * bet-related daily goals both end in show(), which keeps the _showing flag, the panel's active
 * state and the button sprite together. The table drives the rest through events: its state sets
 * whether the button is usable, and each bet it announces is written to the label. The bet is not
 * changed here; the items do that on the table and then close the panel.
 */
#include "keno/BetSelectButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalContext.h"
#include "goals/DailyGoalManager.h"
#include "keno/ControlLook.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"

using velmora::data::UserInfo;

BetSelectButton::BetSelectButton(std::string name) : engine::Button(std::move(name)) {
    // Usable once the table opens a location and starts picking.
    setInteractable(false);
}

BetSelectButton::~BetSelectButton() = default;

void BetSelectButton::awake() {
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
    // Brings the visuals in line with _showing, which starts false. createSelectPanel() also hands
    // the panel over inactive, so one assigned after this point starts closed as well.
    if (selectPanelRect != nullptr) selectPanelRect->setActive(false);
    if (buttonImage != nullptr) buttonImage->setSprite(normalSprite);
}

void BetSelectButton::start() {
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    if (kenoGame != nullptr) {
        // Events sent before the subscription below are lost, so the current state and bet are
        // read once. A bet of 0 or less leaves the label's text alone.
        if (kenoGame->state() == KenoGameState::PICKING_NUMBERS) setInteractable(true);
        if (kenoGame->currentBetAmount() > 0) onBetAmountSet(kenoGame->currentBetAmount());
    }
    // Must follow the table lookup: the state and bet connections are skipped when kenoGame is
    // null, and the flag then blocks another attempt.
    subscribeToEvents(true);
}

void BetSelectButton::onDestroy() {
    subscribeToEvents(false);
}

void BetSelectButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _stateConnection.disconnect();
        _betConnection.disconnect();
        _goActionConnection.disconnect();
        _userInfoConnection.disconnect();
        return;
    }
    // A level-up while the panel is open opens more bets in it.
    _userInfoConnection = engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent, [this] {
        // A closed panel needs no update, since show(true) fits it again on opening.
        if (_showing) fitSelectPanel();
    });
    if (kenoGame != nullptr) {
        _stateConnection =
            engine::ScopedConnection(kenoGame->KenoGameStateChangedEvent, [this](KenoGameState s) {
                if (s == KenoGameState::PICKING_NUMBERS) setInteractable(true);
                if (s == KenoGameState::PLAYING) {
                    setInteractable(false);
                    // Making the button unusable does not close a panel that is already open, so
                    // that is done separately.
                    show(false);
                }
            });
        _betConnection = engine::ScopedConnection(
            kenoGame->BetAmountSetEvent,
            [this](int amount, bool /*isMax*/, bool /*wasAdjusted*/) { onBetAmountSet(amount); });
    }
    // The daily goals' "go" buttons for the bet goals bring the player here with the panel open.
    _goActionConnection = engine::ScopedConnection(
        DailyGoalManager::instance()->GoActionEvent, [this](DailyGoalContext::GoAction action) {
            using GoAction = DailyGoalContext::GoAction;
            // The three bet goals are treated alike: the panel is involved, but no particular
            // amount is chosen.
            if (action != GoAction::PLAY_BET_MAX && action != GoAction::PLAY_BET_100 &&
                action != GoAction::PLAY_BET_1000) {
                return;
            }
            // Ignored while the button is unusable, for example during a round.
            if (isInteractable()) toggle();
        });
}

void BetSelectButton::onClick() {
    toggle();
}

void BetSelectButton::show(bool shouldShow) {
    _showing = shouldShow;
    // Fitted before it is activated, so the panel appears with the items and size for the player's
    // present level.
    if (shouldShow) fitSelectPanel();
    if (selectPanelRect != nullptr) selectPanelRect->setActive(shouldShow);
    if (buttonImage != nullptr) buttonImage->setSprite(shouldShow ? pressedSprite : normalSprite);
}

void BetSelectButton::onBetAmountSet(int amount) {
    // The coins are passed along with the amount, as the bet items do for their own labels.
    ControlLook::showAmount(amountText, amount, UserInfo::instance()->Coins());
}
