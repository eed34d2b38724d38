/*
 * Runs the lines and the button of a reward through their timed steps. Both open calls meet in
 * start(), which stores the amounts, shows the lines that have one and either calls fly() at once
 * or leaves that to the first close(). fly() launches the amounts towards the top bar and starts
 * the timer that ends in particlesComplete(), where the credit action is run. The completion
 * action follows from there for a collect, and from close() otherwise.
 */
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

// Lines that are shown are also queued in contentSizeFitters, so the order of the calls to this
// method is their order from top to bottom.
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
    // A timer left from an earlier opening would otherwise run the new credit action too early.
    _particlesTimer.cancel();
    _onParticlesComplete = std::move(onParticlesComplete);
    _onComplete = std::move(onComplete);
    _coins = coins;
    // Bonus coins and powerups exclude each other here, so at most two lines are ever shown.
    _bonusCoins = collect ? bonusCoins : 0;
    _powerups = collect ? 0 : powerups;
    _collect = collect;
    _waitForCollect = collect;
    _flying = false;
    contentSizeFitters.clear();
    placeTitle(coinContainer, coinTitleText, collect);
    placeTitle(bonusCoinContainer, bonusCoinTitleText, collect);

    showLine(coinContainer, coinAmountText, _coins);
    showLine(bonusCoinContainer, bonusCoinAmountText, _bonusCoins);
    showLine(powerupContainer, powerupAmountText, _powerups);

    // The delayed callbacks look the panel up again through this reference and do nothing when it
    // has gone.
    engine::Ref<RewardPanel> self = refAs<RewardPanel>();
    Utils::waitEndOfFrame(
        [self] {
            if (RewardPanel* panel = self.get()) panel->updateContentSizeFitters();
        },
        this);

    if (buttonCanvasGroup != nullptr) {
        buttonCanvasGroup->setAlpha(0);
        buttonCanvasGroup->setInteractable(false);
    }
    if (!_waitForCollect) {
        fly(kPlosionDelaySeconds);
        return;
    }
    // The COLLECT button comes with the popup, once it has grown in.
    Utils::leanSetTimeout(
        kPlosionDelaySeconds,
        [self] {
            // The wait may outlast the state it was started in, so the button is revealed only if
            // the collect is still untaken.
            RewardPanel* panel = self.get();
            if (panel == nullptr || !panel->waitingForCollect() || panel->buttonCanvasGroup == nullptr) return;
            panel->buttonCanvasGroup->setInteractable(true);
            engine::Tween::alpha(panel->buttonCanvasGroup, 1.0f, kButtonFadeSeconds);
        },
        this);
}

void RewardPanel::fly(float delay) {
    engine::Ref<RewardPanel> self = refAs<RewardPanel>();
    // Each line passes its TopHud method and its start point as member pointers. The start point
    // is read at launch, not when the delay begins, and a missing panel or TopHud skips the effect
    // without stopping the credit timer.
    auto flyLine = [this, self, delay](int amount, void (TopHud::*plosion)(engine::Object*, int),
                                       engine::Object* RewardPanel::*from) {
        if (amount <= 0) return;
        auto launch = [self, amount, plosion, from] {
            RewardPanel* panel = self.get();
            if (panel != nullptr && TopHud::instance() != nullptr) (TopHud::instance()->*plosion)(panel->*from, amount);
        };
        if (delay > 0)
            Utils::leanSetTimeout(delay, launch, this);
        else
            launch();
    };
    flyLine(_coins, &TopHud::showCoinPlosion, &RewardPanel::_coinPlosionPoint);
    flyLine(_bonusCoins, &TopHud::showBonusCoinPlosion, &RewardPanel::_bonusCoinPlosionPoint);
    flyLine(_powerups, &TopHud::showPowerupPlosion, &RewardPanel::_powerupPlosionPoint);

    // Counted from the call to fly(), not from the launch: with the 0.25 s delay the landing is
    // reported 0.75 s after the amounts leave, with no delay a full second after.
    _particlesTimer = Utils::leanSetTimeout(
        kParticlesSeconds,
        [self] {
            if (RewardPanel* panel = self.get()) panel->particlesComplete();
        },
        this);
    _particlesTweenId = static_cast<int>(_particlesTimer.id());
}

// Reached from the timer or early from close(), whichever comes first; the later call finds no
// action and returns.
void RewardPanel::particlesComplete() {
    _particlesTimer.cancel();
    _particlesTweenId = -1;
    // Emptied before it is called, so a call that comes back in here while the credit runs cannot
    // credit twice.
    Action credit = std::move(_onParticlesComplete);
    _onParticlesComplete = nullptr;
    if (!credit) return;
    credit();
    // A collect can be taken 0.25 s after opening at the earliest and lands 1 s later, at 1.25 s,
    // by which time RewardPopup's one-second block on closing is over.
    if (_collect) {
        // Taken with COLLECT: the coins are on the bar, nothing is left to press.
        if (_flying && _onComplete) _onComplete();
        return;
    }
    if (buttonCanvasGroup != nullptr) {
        buttonCanvasGroup->setInteractable(true);
        engine::Tween::alpha(buttonCanvasGroup, 1.0f, kButtonFadeSeconds);
    }
}

void RewardPanel::close() {
    // The coins are on their way: the popup closes itself when they land.
    if (_collect && _flying) return;
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    if (waitingForCollect()) {
        _flying = true;
        if (buttonCanvasGroup != nullptr) buttonCanvasGroup->setInteractable(false);
        fly(0);
        return;
    }
    // Credits now if the timer has not fired yet, and always before the completion action starts
    // the popup's closing.
    particlesComplete();
    // Kept, not spent: the popup ignores a close during its first second, and the button must still
    // work once it may.
    if (_onComplete) _onComplete();
}

void RewardPanel::updateContentSizeFitters() {
    // The shown lines stack around the middle of the panel, whichever of them there are.
    const float count = static_cast<float>(contentSizeFitters.size());
    // One line sits at 40. Two start at 40 + 190 / 2 = 135 and the second goes to 135 - 190 = -55.
    float y = kLinesCentreY + (count - 1) * kLineSpacing / 2;
    for (engine::Object* line : contentSizeFitters) {
        if (line == nullptr) continue;
        line->setLocalPosition(line->localPosition().x, y);
        y -= kLineSpacing;
    }
}
