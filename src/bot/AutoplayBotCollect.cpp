/*
 * Clears gift and reward popups, and works the top bar's collect button through a collect and then
 * a double dip. A call of the step taps at most once and returns, so progress between calls is
 * kept in _collectPhase. A tap alone does not count as success: the wait phases watch the user's
 * counters, and only when these change are the pending coins added to the totals.
 */
#include "bot/AutoplayBot.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "hud/TopHud.h"
#include "profile/UserInfo.h"
#include "rewards/CollectButton.h"
#include "rewards/GiftPopup.h"
#include "rewards/RewardPanel.h"
#include "rewards/RewardPopup.h"
#include "ui/Popup.h"

#include <fmt/format.h>

using velmora::data::UserInfo;

// True means the popup is one of the two kinds handled here, even on a call that taps nothing
// because its button is not ready yet; false leaves it to the caller.
bool AutoplayBot::handleRewardPopup(velmora::system::Popup* top, Outcome& outcome) {
    if (auto* gift = dynamic_cast<GiftPopup*>(top)) {
        // Open the present once it takes a tap, then take the coins with the done button.
        if (gift->_doneButtonCanvasGroup != nullptr && gift->_doneButtonCanvasGroup->activeInHierarchy()) {
            tap(gift->_doneButtonCanvasGroup->find("DoneButton"));
        } else if (!gift->giftInputBlocked() && gift->_giftButtonCanvasGroup != nullptr) {
            tap(gift->_giftButtonCanvasGroup->find("GiftButton"));
        } else if (_world.time().time - _popupSince > kPopupPatienceSeconds) {
            outcome = fail("the gift popup stays open");
        }
        return true;
    }
    auto* reward = dynamic_cast<RewardPopup*>(top);
    if (reward == nullptr) return false;
    RewardPanel* panel = reward->rewardPanel;
    // The button comes when the coins have landed; a player presses it then.
    if (panel != nullptr && panel->buttonCanvasGroup != nullptr && panel->buttonCanvasGroup->interactable() &&
        reward->canClose()) {
        tap(panel->buttonCanvasGroup->find("CollectButton"));
    } else if (_world.time().time - _popupSince > kPopupPatienceSeconds) {
        outcome = fail("the reward popup stays open");
    }
    return true;
}

AutoplayBot::Outcome AutoplayBot::stepCollect() {
    UserInfo* user = UserInfo::instance();
    TopHud* hud = TopHud::instance();
    CollectButton* button = hud != nullptr ? hud->collectButton : nullptr;
    if (button == nullptr) return fail("the top bar has no collect button");
    switch (_collectPhase) {
        case CollectPhase::COLLECT:
            if (!_options.collect) {
                _collectPhase = CollectPhase::DOUBLE_DIP;
                return _outcome;
            }
            if (!user->collectReady()) {
                engine::Log::info("autoplay: no collect to take, the next is at {}",
                                  user->nextCollectDateTime().toString());
                _collectPhase = CollectPhase::DOUBLE_DIP;
                return _outcome;
            }
            // Count and coins are noted before the tap, since WAIT_COLLECT needs the old count to
            // see the change: with Collects() at 4 here, the collect is booked once it reads 5.
            _collectsAtTap = user->Collects();
            _pendingCollectCoins =
                static_cast<long long>(user->collectBonusAmount()) + user->achievementBonusAmount();
            // A failed tap keeps the phase, so the next call checks readiness again and takes
            // fresh figures before it retries.
            if (tap(button)) _collectPhase = CollectPhase::WAIT_COLLECT;
            return _outcome;
        case CollectPhase::WAIT_COLLECT:
            if (user->Collects() > _collectsAtTap) {
                _collects += 1;
                _collectCoins += _pendingCollectCoins;
                _collectPhase = CollectPhase::DOUBLE_DIP;
            }
            return _outcome;
        case CollectPhase::DOUBLE_DIP:
            if (!_options.doubleDip) {
                _collectPhase = CollectPhase::DONE;
                return _outcome;
            }
            // The double dip comes only after the normal collect: with _options.collect off and a
            // collect ready, this phase ends without a tap.
            if (user->collectReady() || user->DoubleDipUsed() != 0) {
                engine::Log::info("autoplay: no double dip to take ({})",
                                  user->collectReady() ? "the collect is ready" : "it was used this period");
                _collectPhase = CollectPhase::DONE;
                return _outcome;
            }
            _pendingCollectCoins = user->collectBonusAmount();
            if (tap(button)) _collectPhase = CollectPhase::WAIT_DOUBLE_DIP;
            return _outcome;
        case CollectPhase::WAIT_DOUBLE_DIP:
            // It was 0 when the button was tapped, so another value means the double dip went
            // through.
            if (user->DoubleDipUsed() != 0) {
                _doubleDips += 1;
                _doubleDipCoins += _pendingCollectCoins;
                _collectPhase = CollectPhase::DONE;
            }
            return _outcome;
        case CollectPhase::DONE:
            // With no packs to buy, the buying step is skipped.
            goTo(_options.buys.empty() ? Step::OPEN_LOCATION : Step::BUY);
            return _outcome;
    }
    return _outcome;
}
