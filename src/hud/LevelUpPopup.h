#pragma once

#include "engine/Tween.h"
#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// Celebrates a new level: shows the level (and a newly unlocked bet), then the level's bonus, credits
// that bonus to the profile and closes by itself.
class LevelUpPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/LevelUpPopup";

    // The timeline from init, in seconds.
    static constexpr float kLevelShowSeconds = 2.0f;
    static constexpr float kLevelFadeOutSeconds = 0.4f;
    static constexpr float kAmountsFadeInSeconds = 0.3f;
    static constexpr float kAutoCloseSeconds = 4.0f;

    explicit LevelUpPopup(std::string name = "LevelUpPopup");
    ~LevelUpPopup() override;

    // Layout references (set by the prefab builder).
    engine::Label* levelText = nullptr;
    engine::Label* coinAmountText = nullptr;
    engine::Label* powerupAmountText = nullptr;
    engine::Label* newMaxBetText = nullptr;
    engine::Object* powerupPanel = nullptr;
    engine::Object* coinPlosionPoint = nullptr;
    engine::Object* powerupPlosionPoint = nullptr;
    engine::CanvasGroup* levelCanvasGroup = nullptr;
    engine::CanvasGroup* amountsCanvasGroup = nullptr;

    // Opens popup LEVEL_UP for a new level and its bonus.
    static void open(int newLevel, int chipBonus, int powerupBonus);

    // Fills the popup and starts its timeline. A bonus of an earlier init that has not been credited
    // yet is credited first.
    void init(int level, int coins, int powerups);
    void close() override;
    void reset() override;
    // The close button; the same as close().
    void onCloseClick();

    // The bonus of the current init, until it has been credited.
    bool bonusPending() const { return _bonusPending; }

    // The top bar's fly-to effects (coins and powerups flying from a point to the HUD counters).
    // Installed by the HUD; without it the bonus is credited with no effect.
    using PlosionHook = std::function<void(engine::Object* from, int amount)>;
    static void setCoinPlosionHook(PlosionHook hook);
    static void setPowerupPlosionHook(PlosionHook hook);

    static std::unique_ptr<LevelUpPopup> createPrefab();
    static void registerPrefab();

    void onDestroy() override;

private:
    // Adds the bonus to the profile once; later calls for the same init do nothing.
    void creditBonus(bool withEffects);
    void cancelTimeline();

    int _level = 0;
    int _coins = 0;
    int _powerups = 0;
    bool _bonusPending = false;
    bool _closing = false;
    engine::TweenHandle _levelFade;
    engine::TweenHandle _amountsFade;
    engine::TweenHandle _closeTimer;
};
