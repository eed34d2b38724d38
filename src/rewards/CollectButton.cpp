#include "rewards/CollectButton.h"

#include "engine/World.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "profile/UserInfo.h"
#include "rewards/RewardCredit.h"
#include "rewards/RewardPopup.h"
#include "store/AdManager.h"
#include "store/StorePopup.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

using velmora::data::UserInfo;

CollectButton::CollectButton(std::string name) : engine::Button(std::move(name)) {}

void CollectButton::awake() {
    _clickConnection = engine::ScopedConnection(ClickedEvent, [this] { onClick(); });
}

void CollectButton::start() {
    _userInfo = UserInfo::instance();
    _nextCollect = _userInfo->nextCollectDateTime();
    subscribeToEvents(true);
    updateTimer();
}

void CollectButton::onDestroy() {
    subscribeToEvents(false);
}

void CollectButton::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (subscribe) {
        _userInfoUpdated = engine::ScopedConnection(UserInfo::instance()->UserInfoUpdatedEvent,
                                                    [this] { onUserInfoUpdated(); });
    } else {
        _userInfoUpdated.disconnect();
    }
}

void CollectButton::onUserInfoUpdated() {
    if (_userInfo == nullptr) return;
    _nextCollect = _userInfo->nextCollectDateTime();
    updateTimer();
}

void CollectButton::update() {
    // From the frame, not the physics step: at 60 frames a second the 50 steps need not fall on the
    // frames that are multiples of 30, and the countdown would stand still.
    if (time().frameCount % kTimerFrames == 0) updateTimer();
}

void CollectButton::updateTimer() {
    if (_userInfo == nullptr) return;
    // A clock set back would leave the next collect days away; four hours is the most it can be.
    if (_userInfo->clampNextCollect()) _nextCollect = _userInfo->nextCollectDateTime();
    const bool ready = _userInfo->collectReady();
    const bool used = _userInfo->DoubleDipUsed() != 0;
    if (collectButton != nullptr) collectButton->setActive(ready);
    if (collectButtonOutline != nullptr) collectButtonOutline->setActive(!ready && used);
    if (doubleDipButton != nullptr) doubleDipButton->setActive(!ready && !used);
    if (ready) return;
    const std::string left = Utils::convertTimerString(_nextCollect);
    if (timerText != nullptr) timerText->setText(left);
    if (timerTextDoubleDip != nullptr) timerTextDoubleDip->setText(left);
}

bool CollectButton::doubleDipInFlow() const {
    switch (_doubleDip) {
        case DoubleDip::IDLE: return false;
        case DoubleDip::REWARDING: return true;
        case DoubleDip::WAITING_FOR_AD:
            // An ad network that never answers would leave the button dead; once the overlay has gone
            // the player may ask again (the new request replaces the old one, which then pays nothing).
            return time().time - _doubleDipRequestedAt < AdManager::REWARDED_TIMEOUT_SECONDS;
    }
    return false;
}

void CollectButton::onClick() {
    if (_userInfo == nullptr) _userInfo = UserInfo::instance();
    if (_userInfo->collectReady()) {
        if (_userInfo->collectInFlow()) return;
        _userInfo->setDoubleDipUsed(0);
        _userInfo->collectBonus();
        return;
    }
    if (_userInfo->DoubleDipUsed() != 0) {
        // A store already open switches to its coins instead of opening a second one.
        velmora::system::PopupManager* popups = velmora::system::PopupManager::instance();
        if (auto* store = popups != nullptr
                              ? popups->getOpenPopup<StorePopup>(velmora::system::PopupId::STORE)
                              : nullptr)
            store->showCoins();
        else
            StorePopup::open(StorePopup::DisplayPage::COINS);
        return;
    }
    if (doubleDipInFlow()) return;
    startDoubleDip();
}

void CollectButton::startDoubleDip() {
    _doubleDip = DoubleDip::WAITING_FOR_AD;
    _doubleDipRequestedAt = time().time;
    const int request = ++_doubleDipRequest;
    engine::Ref<CollectButton> self = refAs<CollectButton>();
    auto onAdEnded = [self, request] {
        if (CollectButton* button = self.get()) button->rewardDoubleDip(request);
    };
    if (AdManager* ads = AdManager::instance()) {
        ads->requestRewarded(std::move(onAdEnded));
    } else {
        // No ad network in this build: the same as a network with no video, which pays.
        Utils::log("CollectButton: no ad manager; the double dip pays without a video");
        onAdEnded();
    }
}

void CollectButton::rewardDoubleDip(int request) {
    if (request != _doubleDipRequest || _doubleDip != DoubleDip::WAITING_FOR_AD) return;
    UserInfo* user = UserInfo::instance();
    // Already taken for this period (a second device tap path, a restore): nothing more to pay.
    if (user->DoubleDipUsed() != 0) {
        _doubleDip = DoubleDip::IDLE;
        return;
    }
    _doubleDip = DoubleDip::REWARDING;
    const int amount = user->collectBonusAmount();
    engine::Ref<CollectButton> self = refAs<CollectButton>();
    auto credit = [amount] {
        UserInfo* profile = UserInfo::instance();
        Utils::log("rewarding for double dip");
        RewardCredit::Transaction transaction;
        profile->setDoubleDipUsed(1);
        profile->setCoins(RewardCredit::add(profile->Coins(), amount));
        DailyGoalManager::instance()->tryCompleteGoal("collect", Location::NONE, 1, 0);
    };
    auto closed = [self] {
        if (CollectButton* button = self.get()) {
            button->_doubleDip = DoubleDip::IDLE;
            button->updateTimer();
        }
    };
    RewardPopup::openCollect(amount, 0, std::move(credit), std::move(closed));
}
