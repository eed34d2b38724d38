/*
 * Runs a gift from its place in the reward queue to the moment its popup is gone. open() queues a
 * request, and when its turn comes init() resets the popup and sets the timeouts for the entrance
 * and for unlocking the tap. The tap leads through onClick() to showRewardAnim(), whose timers end
 * in particlesComplete(), which completes the request and brings in the done button. close()
 * finishes the request after the hide animation. Delayed callbacks hold a Ref and check it, since
 * the popup can be gone before they run.
 */
#include "rewards/GiftPopup.h"

#include "engine/Ease.h"
#include "engine/Random.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "locations/RankUpExplosion.h"
#include "rewards/RewardPopupOpen.h"
#include "rewards/RewardRequest.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <utility>

using velmora::system::PopupId;

const char* toString(GiftPopup::GiftType type) {
    switch (type) {
        case GiftPopup::GiftType::DAILYGOALS_METER_1: return "DAILYGOALS_METER_1";
        case GiftPopup::GiftType::DAILYGOALS_METER_2: return "DAILYGOALS_METER_2";
        case GiftPopup::GiftType::ACHIEVEMENT_COMPLETE: return "ACHIEVEMENT_COMPLETE";
    }
    return "UNKNOWN";
}

GiftPopup::GiftPopup(std::string name) : Popup(std::move(name)) {}

GiftPopup::~GiftPopup() = default;

void GiftPopup::open(GiftType giftType, int coinAmount, int powerupAmount, Action onParticlesComplete,
                     Action onClose) {
    RewardPopupQueue::enqueue(std::move(onParticlesComplete), std::move(onClose),
                              [giftType, coinAmount, powerupAmount](std::shared_ptr<RewardRequest> request) {
                                  openRewardPopup<GiftPopup>(
                                      static_cast<int>(PopupId::GIFT), kPrefabPath,
                                      &GiftPopup::registerPrefab, request,
                                      [request, giftType, coinAmount, powerupAmount](GiftPopup* popup) {
                                          // The popup handed over may still hold an earlier
                                          // request. Its particle step is completed before the
                                          // pointer is replaced, because that step is where the
                                          // opener credits the reward.
                                          if (popup->_request && popup->_request != request)
                                              popup->_request->particlesComplete();
                                          popup->_request = request;
                                          // The amounts have to be in place before the gift can be
                                          // tapped, as showRewardAnim() reads them from these
                                          // fields and not from the request.
                                          popup->_coinAmount = coinAmount;
                                          popup->_powerupAmount = powerupAmount;
                                          popup->init(giftType);
                                          popup->show(true);
                                      });
                              });
}

// Puts every animated part back to its starting state, so a popup that has already been opened can
// be shown again. Layout references are checked one by one, and a missing part only loses its own
// effect.
void GiftPopup::init(GiftType giftType) {
    _closing = false;
    stopIdle();
    _particlesTimer.cancel();
    _particlesTweenId = -1;
    // Clears what still runs on this popup before the two new timeouts are set with it as their
    // owner.
    engine::Tween::cancel(this);
    if (_raysCanvasGroup != nullptr) _raysCanvasGroup->setAlpha(0);
    if (_giftButtonCanvasGroup != nullptr) {
        _giftButtonCanvasGroup->setAlpha(0);
        _giftButtonCanvasGroup->setActive(true);
    }
    if (_doneButtonCanvasGroup != nullptr) {
        _doneButtonCanvasGroup->setAlpha(0);
        _doneButtonCanvasGroup->setActive(false);
    }
    if (_giftCanvasGroup != nullptr) _giftCanvasGroup->setAlpha(1);
    if (_giftContainer != nullptr) _giftContainer->setLocalScale(0);
    if (_giftAnimator != nullptr) {
        _giftAnimator->stop();
        _giftAnimator->setEnabled(false);
    }
    if (_rewardsPanelCanvasGroup != nullptr) _rewardsPanelCanvasGroup->setAlpha(0);
    for (engine::Object* line : {_coinContainer, _powerupContainer}) {
        if (line == nullptr) continue;
        line->setActive(false);
        line->setLocalScale(0);
    }
    if (_explosionEffect != nullptr) _explosionEffect->setActive(false);

    // The old picture has to go first, or each reopening would add another one to the container.
    if (_giftObject != nullptr) _giftObject->destroy();
    _giftObject = nullptr;
    _blockGiftInput = true;
    // The enum's number picks the picture. ACHIEVEMENT_COMPLETE is 2 and so needs three templates;
    // with fewer, no picture is created but the popup still opens.
    const auto index = static_cast<std::size_t>(giftType);
    if (_giftContainer != nullptr && index < _giftTemplates.size()) {
        _giftObject = _giftContainer->addChild<engine::Image>("Gift", _giftTemplates[index]);
        _giftObject->setSize(_giftContainer->size());
        _giftObject->setPreserveAspect(true);
        _giftObject->setRaycastTarget(false);
        if (_giftAnimator != nullptr) _giftAnimator->setTarget(_giftObject);
    }
    if (_titleText != nullptr)
        _titleText->setText(giftType == GiftType::ACHIEVEMENT_COMPLETE ? "Location Complete!" : "REWARD!");

    engine::Ref<GiftPopup> self = refAs<GiftPopup>();
    Utils::leanSetTimeout(
        kIntroDelaySeconds,
        [self] {
            GiftPopup* popup = self.get();
            if (popup == nullptr) return;
            if (popup->_raysCanvasGroup != nullptr) engine::Tween::alpha(popup->_raysCanvasGroup, 1.0f, 1.0);
            if (popup->_giftContainer != nullptr)
                engine::Tween::scale(popup->_giftContainer, engine::Vec3::one(), 0.5)
                    .setEase(engine::EaseType::EASE_OUT_ELASTIC);
            if (popup->_giftButtonCanvasGroup != nullptr)
                engine::Tween::alpha(popup->_giftButtonCanvasGroup, 1.0f, 0.5);
        },
        this);
    // Both timeouts start together. The entrance begins at 0.5 s and the gift takes another 0.5 s
    // to grow, so it is at full size at 1.0 s, and taps count from 1.5 s. The idle loop starts at
    // that point too, on the picture, while the growth was applied to its container.
    Utils::leanSetTimeout(
        kInputBlockedSeconds,
        [self] {
            GiftPopup* popup = self.get();
            if (popup == nullptr) return;
            popup->_blockGiftInput = false;
            if (popup->_giftAnimator != nullptr) {
                popup->_giftAnimator->setEnabled(true);
                popup->_giftAnimator->play(ANIM_GIFT_IDLE);
            }
            popup->idleStep();
        },
        this);
}

// Each round schedules the next, so there is no loop to stop, only a pending timer.
// _giftAnimSequence holds whichever of the two timers is waiting, which lets stopIdle() break the
// chain in either half. The _blockGiftInput checks end it as well once the gift has been tapped.
void GiftPopup::idleStep() {
    // Wait a moment, bounce or shake, settle back into the idle loop; again for as long as it waits.
    engine::Ref<GiftPopup> self = refAs<GiftPopup>();
    const float wait = engine::Random::range(1.0f, 2.0f);
    _giftAnimSequence = engine::Timer::after(this, wait, [self] {
        GiftPopup* popup = self.get();
        if (popup == nullptr || popup->_blockGiftInput) return;
        if (popup->_giftAnimator != nullptr)
            popup->_giftAnimator->play(engine::Random::value() < 0.5f ? ANIM_GIFT_BOUNCE : ANIM_GIFT_SHAKE);
        // One second leaves room for the 0.8 s bounce or shake to play out before the idle state
        // takes over.
        popup->_giftAnimSequence = engine::Timer::after(popup, 1.0, [self] {
            GiftPopup* p = self.get();
            if (p == nullptr || p->_blockGiftInput) return;
            if (p->_giftAnimator != nullptr) p->_giftAnimator->play(ANIM_GIFT_IDLE);
            p->idleStep();
        });
    });
}

void GiftPopup::stopIdle() {
    _giftAnimSequence.cancel();
}

// showRewardAnim() sets _blockGiftInput again, so a second tap returns here and the reward
// sequence runs once per init().
void GiftPopup::onClick() {
    if (_blockGiftInput) return;
    stopIdle();
    if (_giftAnimator != nullptr) {
        _giftAnimator->stop();
        _giftAnimator->setEnabled(false);
    }
    showRewardAnim();
}

void GiftPopup::showRewardAnim() {
    _blockGiftInput = true;
    if (_giftButtonCanvasGroup != nullptr) {
        engine::CanvasGroup* button = _giftButtonCanvasGroup;
        // Switched off only when the fade is done, so that it stays visible while fading. init()
        // switches it on again.
        engine::Tween::alpha(button, 0.0f, 0.5).setOnComplete([button] { button->setActive(false); });
    }
    if (_giftContainer != nullptr)
        engine::Tween::scale(_giftContainer, {3, 3, 3}, 0.5).setEase(engine::EaseType::EASE_OUT_QUART);
    if (_giftCanvasGroup != nullptr) engine::Tween::alpha(_giftCanvasGroup, 0.0f, 0.5);
    if (_explosionEffect != nullptr) _explosionEffect->explode();
    if (_rewardsPanelCanvasGroup != nullptr) engine::Tween::alpha(_rewardsPanelCanvasGroup, 1.0f, 0.2);

    // A line with nothing to give is hidden. With 500 coins and 0 powerups the coin line pops in
    // with its amount and the powerup line stays inactive.
    auto showLine = [](engine::Object* line, engine::Label* text, int amount) {
        if (line == nullptr) return;
        line->setActive(amount > 0);
        if (amount <= 0) return;
        if (text != nullptr) text->setText("+" + Utils::formatAmount(amount));
        line->setLocalScale(0);
        engine::Tween::scale(line, engine::Vec3::one(), 0.5).setEase(engine::EaseType::EASE_OUT_ELASTIC);
    };
    showLine(_coinContainer, _coinAmountText, _coinAmount);
    showLine(_powerupContainer, _powerupAmountText, _powerupAmount);
    if (SoundManager* sounds = SoundManager::instance())
        sounds->playSound(SoundManager::Sound::COLLECT_COINS);

    engine::Ref<GiftPopup> self = refAs<GiftPopup>();
    // The fly-out starts 0.5 s after the tap and particlesComplete() follows 1.0 s later, so the
    // reward is completed about 1.5 s after the tap unless the popup is closed earlier.
    Utils::leanSetTimeout(
        kRewardDelaySeconds,
        [self] {
            GiftPopup* popup = self.get();
            if (popup == nullptr) return;
            // Set before the HUD is looked up, so the reward is still completed when there is no
            // HUD to fly the coins to.
            popup->_particlesTimer = Utils::leanSetTimeout(
                kParticlesSeconds,
                [self] {
                    if (GiftPopup* p = self.get()) p->particlesComplete();
                },
                popup);
            popup->_particlesTweenId = static_cast<int>(popup->_particlesTimer.id());
            TopHud* hud = TopHud::instance();
            if (hud == nullptr) return;
            if (popup->_coinAmount > 0) hud->showCoinPlosion(popup->_coinPlosionPoint, popup->_coinAmount);
            if (popup->_powerupAmount > 0)
                hud->showPowerupPlosion(popup->_powerupPlosionPoint, popup->_powerupAmount);
        },
        this);
}

// Reached from the particles timer and from close(). The timer is cancelled first and
// particlesDone() stops a second pass, so the request is completed once whichever comes first.
void GiftPopup::particlesComplete() {
    _particlesTimer.cancel();
    _particlesTweenId = -1;
    if (!_request || _request->particlesDone()) return;
    _request->particlesComplete();
    if (_doneButtonCanvasGroup != nullptr) {
        _doneButtonCanvasGroup->setActive(true);
        _doneButtonCanvasGroup->setAlpha(0);
        engine::Tween::alpha(_doneButtonCanvasGroup, 1.0f, 0.5);
    }
}

void GiftPopup::close() {
    if (!canClose() || _closing) return;
    _closing = true;
    // Closing early must not lose the reward: if the timer has not fired yet, the request's
    // particle step is completed here, before the popup hides.
    particlesComplete();
    stopIdle();
    engine::Ref<GiftPopup> self = refAs<GiftPopup>();
    show(false, [self] {
        GiftPopup* popup = self.get();
        if (popup == nullptr) return;
        // The request is moved out before the popup closes, so onDestroy() finds none and cannot
        // finish it a second time. The local pointer also keeps it alive if closing destroys the
        // popup.
        std::shared_ptr<RewardRequest> request = std::move(popup->_request);
        popup->_request.reset();
        // The base version is named outright, because this class's close() would return at once
        // with _closing set.
        popup->Popup::close();
        if (request) request->finish();
    });
}

// Covers a popup destroyed without going through close(): the request is still finished.
void GiftPopup::onDestroy() {
    std::shared_ptr<RewardRequest> request = std::move(_request);
    _request.reset();
    if (request) request->finish();
}
