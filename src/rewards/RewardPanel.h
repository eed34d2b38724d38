#pragma once

#include "engine/Object.h"
#include "engine/Tween.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// The lines of a reward: coins, bonus coins (the free collect's badge bonus) and powerups. It fires
// the fly-to of each amount shown, reports when the coins have landed (one second on, or earlier
// when the player closes) and fades its button in then. The free collect instead waits for its
// COLLECT button: the coins only leave for the bar when the player takes them, and the popup goes
// once they have landed.
class RewardPanel : public engine::Object {
public:
    using Action = std::function<void()>;

    static constexpr float kPlosionDelaySeconds = 0.25f;
    static constexpr float kParticlesSeconds = 1.0f;
    static constexpr float kButtonFadeSeconds = 0.5f;
    // Where the shown lines stack in the panel.
    static constexpr float kLinesCentreY = 40;
    static constexpr float kLineSpacing = 190;
    static constexpr float kCounterUnderTitleY = -28;

    explicit RewardPanel(std::string name = "RewardPanel");

    // Layout references (set by the prefab builder).
    engine::Object* coinContainer = nullptr;
    engine::Label* coinAmountText = nullptr;
    engine::Object* _coinPlosionPoint = nullptr;
    engine::Label* coinTitleText = nullptr;
    engine::Object* bonusCoinContainer = nullptr;
    engine::Label* bonusCoinAmountText = nullptr;
    engine::Object* _bonusCoinPlosionPoint = nullptr;
    engine::Label* bonusCoinTitleText = nullptr;
    engine::Object* powerupContainer = nullptr;
    engine::Label* powerupAmountText = nullptr;
    engine::Object* _powerupPlosionPoint = nullptr;
    engine::CanvasGroup* buttonCanvasGroup = nullptr;
    std::vector<engine::Object*> contentSizeFitters;

    // Coins and powerups; a zero amount hides its line and flies nothing.
    void open(int coins, int powerups, Action onParticlesComplete, Action onComplete);
    // Coins with their title and a separately titled line of bonus coins.
    void openCollect(int coins, int bonusCoins, Action onParticlesComplete, Action onComplete);
    void particlesComplete();
    // The panel's button: takes a waiting collect (the coins fly), otherwise closes.
    void close();
    // A collect still waits for its button.
    bool waitingForCollect() const { return _waitForCollect && !_flying; }
    void updateContentSizeFitters();

    int particlesTweenId() const { return _particlesTweenId; }

private:
    void start(int coins, int bonusCoins, int powerups, bool collect, Action onParticlesComplete,
               Action onComplete);
    void showLine(engine::Object* container, engine::Label* amountText, int amount);
    static void placeTitle(engine::Object* container, engine::Label* title, bool shown);

    // Fires the fly-to of every line shown after `delay` and reports the landing a second on.
    void fly(float delay);

    int _coins = 0;
    int _bonusCoins = 0;
    int _powerups = 0;
    bool _collect = false;
    bool _waitForCollect = false;
    bool _flying = false;
    int _particlesTweenId = -1;
    engine::TweenHandle _particlesTimer;
    Action _onParticlesComplete;
    Action _onComplete;
};
