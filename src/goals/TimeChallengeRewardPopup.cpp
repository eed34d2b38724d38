/*
 * Shows the badge just earned in a timed challenge, lets it shrink into its place among the ranks,
 * counts up the reward and waits for the player to collect. open either hands over to the plain
 * RewardPopup or loads this popup and calls init, then show. init must come first, because it sets
 * the level, amounts and hidden parts that the timed steps in show rely on. _rewardReady and _paid
 * guard the collect button, so the reward callback runs at most once for each init.
 */
#include "goals/TimeChallengeRewardPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/TimedChallengeContext.h"
#include "goals/TimedChallengeManager.h"
#include "goals/TimedChallengeTexts.h"
#include "online/CacheManager.h"
#include "rewards/RewardPopup.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

using velmora::system::PopupId;
using velmora::system::PopupManager;

TimeChallengeRewardPopup::TimeChallengeRewardPopup(std::string name) : Popup(std::move(name)) {}

void TimeChallengeRewardPopup::open(const TimedChallengeContext& challenge, int coinAmount, int powerupAmount,
                                    Action onParticlesComplete, Action onClose) {
    PopupManager* manager = PopupManager::instance();
    // The popup is what pays the badge; where it cannot appear the player is still paid.
    if (manager == nullptr || manager->isLoading(PopupId::REWARDS_TIMED_CHALLENGE)) {
        RewardPopup::open(coinAmount, powerupAmount, std::move(onParticlesComplete), std::move(onClose));
        return;
    }
    // Registered on first use, since openPopup needs the prefab to be known by then.
    if (!engine::Assets::instance().has(kPrefabPath)) registerPrefab();
    // The challenge record may be replaced before the popup loads: the popup keeps a copy.
    auto copy = std::make_shared<TimedChallengeContext>(challenge);
    // The handler takes the callbacks by copy and shares the challenge record, so nothing in it
    // refers to open's arguments, which are gone if loading finishes later.
    manager->openPopup<TimeChallengeRewardPopup>(
        PopupId::REWARDS_TIMED_CHALLENGE,
        [copy, coinAmount, powerupAmount, onParticlesComplete, onClose](TimeChallengeRewardPopup* popup) {
            popup->init(*copy, coinAmount, powerupAmount, onParticlesComplete, onClose);
            popup->show(true);
        });
}

void TimeChallengeRewardPopup::init(const TimedChallengeContext& challenge, int coins, int powerups,
                                    Action onParticlesComplete, Action onCloseAction) {
    // The amounts only drive the counters on screen; what happens on collecting is left to the
    // callback.
    _coins = coins;
    _powerups = powerups;
    _paid = false;
    _rewardReady = false;
    _onParticlesComplete = std::move(onParticlesComplete);
    onClose = std::move(onCloseAction);
    const auto record = challenge.progress();
    // Counted from 0 and used both for the goal and as an index into rankImages; a collected level
    // of 3 is held at 2.
    _level = std::clamp(record->collectedBadgeLevel(), 0, 2);
    const GoalContext* goal = challenge.getGoalByLevel(_level);
    if (goalText != nullptr)
        goalText->setText(goal != nullptr ? TimedChallengeTexts::goalText(goal->DisplayTitle(), goal->Quantity()) : "");
    if (nameText != nullptr) nameText->setText(challenge.DisplayName());
    TimedChallengeManager* manager = TimedChallengeManager::instance();
    for (int k = 0; k < static_cast<int>(rankImages.size()); ++k) {
        const GoalContext* rankGoal = challenge.getGoalByLevel(k);
        const auto* sprites = manager != nullptr && rankGoal != nullptr ? manager->getBadgeSprites(rankGoal->EventName()) : nullptr;
        engine::Image* image = rankImages[std::size_t(k)];
        image->setSprite(sprites != nullptr && k < int(sprites->size()) ? (*sprites)[std::size_t(k)] : "");
        // With _level 1, rank 0 shows in colour, rank 2 in grey, and rank 1 stays hidden because
        // the floating badge stands in for it until it lands.
        image->setMaterial(k > _level ? "Greyscale" : "");
        image->setActive(k != _level);
    }
    if (floatingBadge != nullptr && _level < static_cast<int>(rankImages.size())) {
        // Must follow the loop, which is what gives the rank image its sprite. The badge starts
        // enlarged, and show brings it down to the rank's place.
        floatingBadge->setSprite(rankImages[std::size_t(_level)]->sprite());
        floatingBadge->setActive(true);
        floatingBadge->setLocalPosition(0, 230);
        floatingBadge->setLocalScale({2.2f, 2.2f, 1});
    }
    if (coinText != nullptr) coinText->setText("0");
    if (powerupText != nullptr) powerupText->setText("0");
    if (powerupCounter != nullptr) powerupCounter->setActive(powerups > 0);
    if (mainGroup != nullptr) mainGroup->setAlpha(0);
    if (rewardGroup != nullptr) rewardGroup->setAlpha(0);
    if (collectButton != nullptr) collectButton->setActive(false);

    // A full address is used as it stands and a relative one gets the prefix. An empty one stays
    // empty, so the check below skips the download instead of asking for the bare prefix.
    const std::string url = challenge.BadgeUrl().empty() || challenge.BadgeUrl().find("://") != std::string::npos
                                ? challenge.BadgeUrl()
                                : TimedChallengeManager::badgeUrlPrefix() + challenge.BadgeUrl();
    // Remembers the latest request. If init runs again before a picture arrives, the older answer
    // no longer matches and is dropped.
    _loadingUrl = url;
    // Cleared first, so a picture from an earlier challenge does not stay up while the new one
    // loads or when it fails.
    if (badgeImage != nullptr) badgeImage->setTexture(nullptr);
    if (CacheManager* cache = CacheManager::instance(); cache != nullptr && !url.empty()) {
        engine::Ref<TimeChallengeRewardPopup> self = refAs<TimeChallengeRewardPopup>();
        cache->getTextureByUrl(url, [self, url](CacheManager::Picture picture) {
            if (!self || self->_loadingUrl != url || self->badgeImage == nullptr) return;
            // Data of four bytes or fewer is not used, and the image then stays without a texture.
            if (picture && picture->rawDataSize() > 4) self->badgeImage->setTexture(picture);
        });
    }
}

void TimeChallengeRewardPopup::show(bool shouldShow, Action onComplete) {
    Popup::show(shouldShow, std::move(onComplete));
    if (!shouldShow) return;
    if (canvasGroup() != nullptr) {
        // A fade still running would go on writing the alpha and fight the new one, so it is
        // stopped before the value is reset.
        engine::Tween::cancel(canvasGroup());
        canvasGroup()->setAlpha(0);
        engine::Tween::alpha(canvasGroup(), 1, kFadeInSeconds);
    }
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::REDBALL);
    engine::Timer::after(this, 0.5, [] {
        if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::ACHIEVEMENT);
    });
    // Waits until the fade-in is over and the large badge has been on view for the linger time.
    engine::Timer::after(this, kFadeInSeconds + kLingerSeconds, [this] {
        if (mainGroup != nullptr) engine::Tween::alpha(mainGroup, 1, kScaleDownSeconds);
        if (floatingBadge != nullptr && _level < static_cast<int>(rankImages.size())) {
            engine::Image* rank = rankImages[std::size_t(_level)];
            // This is the rank's local position, so the badge lands on it only if both are placed
            // in the same parent space.
            const engine::Vec3 target = rank->localPosition();
            engine::Tween::move(floatingBadge, target, kScaleDownSeconds).setEase(engine::EaseType::EASE_IN_OUT_SINE);
            // Move and scale last equally long, so the end of the scaling also marks the landing
            // and one completion handler is enough.
            engine::Tween::scale(floatingBadge, {1, 1, 1}, kScaleDownSeconds)
                .setEase(engine::EaseType::EASE_IN_OUT_SINE)
                .setOnComplete([this, rank] {
                    rank->setActive(true);
                    floatingBadge->setActive(false);
                    if (rewardGroup != nullptr) engine::Tween::alpha(rewardGroup, 1, kRewardPanelSeconds);
                    auto count = [this](engine::Label* label, int amount) {
                        if (label == nullptr) return;
                        engine::Tween::value(label, 0.0f, static_cast<float>(amount), kCountSeconds)
                            .setOnUpdate([label](float v) { label->setText(Utils::formatAmount(std::lround(v))); })
                            .setOnComplete([label, amount] { label->setText(Utils::formatAmount(amount)); });
                    };
                    count(coinText, _coins);
                    count(powerupText, _powerups);
                    // Collecting opens when the counters start, not when they finish, so a quick
                    // tap need not wait for the count.
                    _rewardReady = true;
                    if (collectButton != nullptr) collectButton->setActive(true);
                });
        }
    });
}

void TimeChallengeRewardPopup::onCollectClick() {
    if (_paid || !_rewardReady) return;
    // Set before the callback runs, so a second tap, or a call made from within the callback,
    // returns at the check above.
    _paid = true;
    if (SoundManager* sound = SoundManager::instance()) sound->playSound(SoundManager::Sound::COLLECT_COINS);
    if (_onParticlesComplete) _onParticlesComplete();
    _onParticlesComplete = nullptr;
    // The short delay leaves the popup up for a moment after the sound and the callback; taps
    // during it are ignored through _paid.
    engine::Timer::after(this, 0.4, [this] { close(); });
}
