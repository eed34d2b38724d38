#include "rewards/RewardPanel.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <utility>

RewardPanel::RewardPanel(std::string name) : engine::Object(std::move(name)) {}

void RewardPanel::open(int coins, int powerups, Action onParticlesComplete, Action onComplete) {
    start(coins, 0, powerups, false, std::move(onParticlesComplete), std::move(onComplete));
}

void RewardPanel::openCollect(int coins, int bonusCoins, Action onParticlesComplete, Action onComplete) {
    start(coins, bonusCoins, 0, true, std::move(onParticlesComplete), std::move(onComplete));
}

void RewardPanel::showLine(engine::Object* container, engine::Label* amountText, int amount) {
    if (container != nullptr) container->setActive(amount > 0);
    if (amount > 0 && amountText != nullptr) amountText->setText("+" + Utils::formatAmount(amount));
    if (amount > 0 && container != nullptr) contentSizeFitters.push_back(container);
}

void RewardPanel::placeTitle(engine::Object* container, engine::Label* title, bool shown) {
    if (title != nullptr) title->setActive(shown);
    if (container == nullptr) return;
    // The amount sits under its title when there is one, in the middle of the line otherwise.
    if (engine::Object* counter = container->find("Counter"))
        counter->setLocalPosition(counter->localPosition().x, shown ? kCounterUnderTitleY : 0);
}

void RewardPanel::start(int coins, int bonusCoins, int powerups, bool collect, Action onParticlesComplete,
                        Action onComplete) {
    _particlesTimer.cancel();
    _onParticlesComplete = std::move(onParticlesComplete);
    _onComplete = std::move(onComplete);
    contentSizeFitters.clear();
    placeTitle(coinContainer, coinTitleText, collect);
    placeTitle(bonusCoinContainer, bonusCoinTitleText, collect);

    showLine(coinContainer, coinAmountText, coins);
    showLine(bonusCoinContainer, bonusCoinAmountText, collect ? bonusCoins : 0);
    showLine(powerupContainer, powerupAmountText, collect ? 0 : powerups);

    engine::Ref<RewardPanel> self = refAs<RewardPanel>();
    if (coins > 0) {
        Utils::leanSetTimeout(
            kPlosionDelaySeconds,
            [self, coins] {
                RewardPanel* panel = self.get();
                if (panel != nullptr && TopHud::instance() != nullptr)
                    TopHud::instance()->showCoinPlosion(panel->_coinPlosionPoint, coins);
            },
            this);
    }
    if (collect && bonusCoins > 0) {
        Utils::leanSetTimeout(
            kPlosionDelaySeconds,
            [self, bonusCoins] {
                RewardPanel* panel = self.get();
                if (panel != nullptr && TopHud::instance() != nullptr)
                    TopHud::instance()->showBonusCoinPlosion(panel->_bonusCoinPlosionPoint, bonusCoins);
            },
            this);
    }
    if (!collect && powerups > 0) {
        Utils::leanSetTimeout(
            kPlosionDelaySeconds,
            [self, powerups] {
                RewardPanel* panel = self.get();
                if (panel != nullptr && TopHud::instance() != nullptr)
                    TopHud::instance()->showPowerupPlosion(panel->_powerupPlosionPoint, powerups);
            },
            this);
    }

    Utils::waitEndOfFrame(
        [self] {
            if (RewardPanel* panel = self.get()) panel->updateContentSizeFitters();
        },
        this);

    _particlesTimer = Utils::leanSetTimeout(
        kParticlesSeconds,
        [self] {
            if (RewardPanel* panel = self.get()) panel->particlesComplete();
        },
        this);
    _particlesTweenId = static_cast<int>(_particlesTimer.id());
    if (buttonCanvasGroup != nullptr) {
        buttonCanvasGroup->setAlpha(0);
        buttonCanvasGroup->setInteractable(false);
    }
}

void RewardPanel::particlesComplete() {
    _particlesTimer.cancel();
    _particlesTweenId = -1;
    Action credit = std::move(_onParticlesComplete);
    _onParticlesComplete = nullptr;
    if (!credit) return;
    credit();
    if (buttonCanvasGroup != nullptr) {
        buttonCanvasGroup->setInteractable(true);
        engine::Tween::alpha(buttonCanvasGroup, 1.0f, kButtonFadeSeconds);
    }
}

void RewardPanel::close() {
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    particlesComplete();
    // Kept, not spent: the popup ignores a close during its first second, and the button must still
    // work once it may.
    if (_onComplete) _onComplete();
}

void RewardPanel::updateContentSizeFitters() {
    // The shown lines stack around the middle of the panel, whichever of them there are.
    const float count = static_cast<float>(contentSizeFitters.size());
    float y = kLinesCentreY + (count - 1) * kLineSpacing / 2;
    for (engine::Object* line : contentSizeFitters) {
        if (line == nullptr) continue;
        line->setLocalPosition(line->localPosition().x, y);
        y -= kLineSpacing;
    }
}
