/*
 * Queues rewards and takes each through its popup, from opening to payment to closing. The static
 * open calls end in openRequest(), which enqueues the two actions with a function that fills the
 * popup when its turn comes. From then on the popup and the queue's function share the request,
 * while the RewardPanel reports back through particlesComplete() and close(). Closing plays the
 * shrink first, then credits what is still due, closes the base popup and finishes the request, in
 * that order.
 */
#include "rewards/RewardPopup.h"

#include "engine/Assets.h"
#include "engine/Ease.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "rewards/RewardPanel.h"
#include "rewards/RewardPopupOpen.h"
#include "rewards/RewardRequest.h"
#include "store/IAPContext.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <utility>

using velmora::system::PopupId;
using velmora::system::PopupManager;

RewardPopup::RewardPopup(std::string name) : Popup(std::move(name)) {}

RewardPopup::~RewardPopup() = default;

void RewardPopup::open(int coinAmount, int powerupAmount, Action onParticlesComplete, Action onClose) {
    Utils::log("RewardPopup::open(coins {}, powerups {})", coinAmount, powerupAmount);
    openRequest(coinAmount, powerupAmount, false, std::move(onParticlesComplete), std::move(onClose));
}

void RewardPopup::open(const IAPContext& pack, Action onParticlesComplete, Action onClose) {
    open(pack.getTotalAmountByType(CurrencyContext::CurrencyType::COINS),
         pack.getTotalAmountByType(CurrencyContext::CurrencyType::POWERUPS), std::move(onParticlesComplete),
         std::move(onClose));
}

void RewardPopup::openCollect(int coinAmount, int bonusAmount, Action onParticlesComplete, Action onClose) {
    Utils::log("RewardPopup::openCollect(coins {}, bonus {})", coinAmount, bonusAmount);
    openRequest(coinAmount, bonusAmount, true, std::move(onParticlesComplete), std::move(onClose));
}

// `second` holds bonus coins when `collect` is set and powerups otherwise.
void RewardPopup::openRequest(int coins, int second, bool collect, Action onParticlesComplete,
                              Action onClose) {
    RewardPopupQueue::enqueue(
        std::move(onParticlesComplete), std::move(onClose),
        [coins, second, collect](std::shared_ptr<RewardRequest> request) {
            openRewardPopup<RewardPopup>(
                static_cast<int>(PopupId::REWARDS), kPrefabPath, &RewardPopup::registerPrefab, request,
                [request, coins, second, collect](RewardPopup* popup) {
                    popup->initialize(request);
                    if (popup->rewardPanel != nullptr) {
                        // The panel keeps these callbacks, so they hold a checked reference to the
                        // popup instead of a bare pointer.
                        engine::Ref<RewardPopup> self = popup->refAs<RewardPopup>();
                        auto particles = [self] {
                            if (RewardPopup* p = self.get()) p->particlesComplete();
                        };
                        auto closeIt = [self] {
                            if (RewardPopup* p = self.get()) p->close();
                        };
                        if (collect)
                            popup->rewardPanel->openCollect(coins, second, particles, closeIt);
                        else
                            popup->rewardPanel->open(coins, second, particles, closeIt);
                    }
                    if (SoundManager* sounds = SoundManager::instance())
                        sounds->playSound(SoundManager::Sound::COLLECT_COINS);
                    popup->show(true);
                });
        });
}

// Prepares the popup for one request and must run before the panel is opened, since the panel's
// callbacks act on _request. It also resets _closing and hides the close button, so a popup
// instance that is used again starts afresh.
void RewardPopup::initialize(std::shared_ptr<RewardRequest> request) {
    // A request this popup still holds (it was reopened from outside the queue) is paid first.
    if (_request && _request != request && !_request->finished()) _request->particlesComplete();
    _request = std::move(request);
    _closing = false;
    if (_buttonCanvasGroup != nullptr) {
        _buttonCanvasGroup->setAlpha(0);
        _buttonCanvasGroup->setInteractable(false);
    }
    // close() returns without effect until the timer below lifts this.
    setCanClose(false);
    engine::Ref<RewardPopup> self = refAs<RewardPopup>();
    Utils::leanSetTimeout(
        kCloseBlockedSeconds,
        [self] {
            if (RewardPopup* popup = self.get()) popup->setCanClose(true);
        },
        this);
}

// Called by the panel when the coins land and again when the popup closes; the particlesDone()
// check lets only the first call through. The close button appears after the credit has been
// passed on.
void RewardPopup::particlesComplete() {
    if (!_request || _request->particlesDone()) return;
    _request->particlesComplete();
    if (_buttonCanvasGroup != nullptr) {
        _buttonCanvasGroup->setInteractable(true);
        engine::Tween::alpha(_buttonCanvasGroup, 1.0f, kCloseButtonFadeSeconds);
    }
}

// Fades the whole popup while the panel scales: from 1.3 down to 1 in 0.25 s when showing, down to
// 0 in 0.5 s when hiding. The fade takes 0.25 s either way, so the second half of the shrink is no
// longer visible, yet onComplete waits for the scaling to end.
void RewardPopup::show(bool shouldShow, Action onComplete) {
    if (engine::CanvasGroup* root = canvasGroup()) {
        engine::Tween::alpha(root, shouldShow ? 1.0f : 0.0f, kFadeSeconds);
    }
    engine::Object* panel = mainPanel();
    if (panel == nullptr) {
        // Without a panel there is no scaling to wait for, but close() does its real work in
        // onComplete, so it must still be called.
        if (onComplete) engine::Timer::after(this, kShrinkSeconds, std::move(onComplete));
        return;
    }
    panel->setLocalEulerAngles({0, 0, 0});
    if (shouldShow) {
        panel->setLocalScale(kGrowFromScale);
        engine::TweenHandle grow = engine::Tween::scale(panel, engine::Vec3::one(), kGrowSeconds);
        grow.setEase(engine::EaseType::EASE_OUT_QUAD);
        if (onComplete) grow.setOnComplete(std::move(onComplete));
    } else {
        engine::TweenHandle shrink = engine::Tween::scale(panel, {0, 0, 0}, kShrinkSeconds);
        shrink.setEase(engine::EaseType::EASE_IN_BACK);
        if (onComplete) shrink.setOnComplete(std::move(onComplete));
    }
}

void RewardPopup::close() {
    if (!canClose() || _closing) return;
    // Set before the animation starts, so further presses during the half second of shrinking are
    // ignored.
    _closing = true;
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    engine::Ref<RewardPopup> self = refAs<RewardPopup>();
    show(false, [self] {
        RewardPopup* popup = self.get();
        if (popup == nullptr) return;
        // Credits now when the coins had not landed yet.
        popup->particlesComplete();
        // Taken out of the popup before the base close, so that onDestroy() finds nothing left to
        // finish and the request outlives the popup for the last step.
        std::shared_ptr<RewardRequest> request = std::move(popup->_request);
        popup->_request.reset();
        // The qualified name calls the base version; a plain close() would come back to this
        // override and stop at _closing.
        popup->Popup::close();
        // Last: the next reward in line may open this same popup again.
        if (request) request->finish();
    });
}

// After a normal close _request is already empty, and this does nothing.
void RewardPopup::onDestroy() {
    // Taken down without closing (a scene change): the reward is still paid and the line moves on.
    std::shared_ptr<RewardRequest> request = std::move(_request);
    _request.reset();
    if (request) request->finish();
}
