/*
 * One entry of the bet panel, tied for life to the amount given at construction. Two sources drive
 * it: the profile decides whether it is shown and usable, and the table's bet event decides
 * whether it is highlighted. A tap only sends the amount to the table, and the highlight follows
 * from the event, so all items stay in step however the bet was set.
 * BetSelectButton::fitSelectPanel() also calls refreshFromProfile() before it lays out the grid,
 * because the panel's size depends on which items are active.
 */
#include "keno/BetSelectButtonItem.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/BetSelectButton.h"
#include "keno/ControlLook.h"
#include "keno/KenoGame.h"
#include "profile/UserInfo.h"

#include <algorithm>

using velmora::data::UserInfo;

BetSelectButtonItem::BetSelectButtonItem(int betAmount, std::string name)
    : engine::Button(std::move(name)), _betAmount(betAmount) {}

BetSelectButtonItem::~BetSelectButtonItem() = default;

std::string BetSelectButtonItem::objectName(int betAmount) {
    return "BetItem_" + std::to_string(betAmount);
}

void BetSelectButtonItem::awake() {
    if (kenoGame == nullptr) kenoGame = ControlLook::tableFor(this);
    // A fallback for items created without a button; createSelectPanel() normally sets it.
    if (betSelectButton == nullptr) betSelectButton = findInParents<BetSelectButton>();
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void BetSelectButtonItem::start() {
    if (kenoGame == nullptr) kenoGame = KenoGame::instance();
    refreshFromProfile();
    // The bet may have been set before this item subscribed, so the highlight starts from the
    // table's current value.
    if (kenoGame != nullptr) setSelected(kenoGame->currentBetAmount() == _betAmount);
    subscribeToEvents(true);
}

void BetSelectButtonItem::onDestroy() {
    subscribeToEvents(false);
}

void BetSelectButtonItem::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _betConnection.disconnect();
        _userInfoConnection.disconnect();
        return;
    }
    if (kenoGame != nullptr) {
        _betConnection = engine::ScopedConnection(
            kenoGame->BetAmountSetEvent,
            [this](int amount, bool /*isMax*/, bool /*wasAdjusted*/) { setSelected(amount == _betAmount); });
    }
    // Connected even without a table, since the coin check and the label need only the profile.
    _userInfoConnection = engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent,
                                                   [this] { refreshFromProfile(); });
}

void BetSelectButtonItem::onClick() {
    if (kenoGame != nullptr) kenoGame->setBet(_betAmount, false);
    // Closes the panel whatever the table did with the bet; the result is not checked.
    if (betSelectButton != nullptr) betSelectButton->show(false);
}

void BetSelectButtonItem::refreshFromProfile() {
    if (kenoGame != nullptr) {
        const std::vector<int> open = kenoGame->avaliableBetAmounts();
        // With open bets of 1, 5 and 10, an item for 25 becomes inactive. Without a table the
        // active state is left as it is.
        setActive(std::find(open.begin(), open.end(), _betAmount) != open.end());
    }
    const int coins = UserInfo::instance()->Coins();
    // Having exactly enough is enough: 100 coins leave the 100 item usable and the 200 item not.
    setInteractable(coins >= _betAmount);
    ControlLook::showAmount(amountText, _betAmount, coins);
}

void BetSelectButtonItem::setSelected(bool selected) {
    _isSelected = selected;
    if (buttonImage != nullptr) buttonImage->setSprite(selected ? kSelectedSprite : kSprite);
}
