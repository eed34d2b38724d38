#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine
class Notif;

// The top bar's level and experience bar. The bar always keeps a sliver filled so an empty level
// still reads as a bar; a tap pops up a notice that explains levels.
class LevelDisplay : public engine::Button {
public:
    static constexpr float START_FILL_AMOUNT = 0.09f;
    // The bar's material parameter that says how much of it is filled.
    static constexpr const char* FILL_PARAMETER = "_Amount";
    static constexpr double kFillSeconds = 0.5;
    static constexpr const char* NOTIF_TEXT =
        "Every play earns experience. Each new level pays a bonus of coins and can open bigger bets "
        "and new locations.";

    explicit LevelDisplay(std::string name = "LevelDisplay");

    // Layout references (set by the prefab builder).
    engine::Label* levelText = nullptr;
    engine::Image* fillImage = nullptr;
    Notif* notif = nullptr;

    // experience is the fraction of the current level's requirement already earned.
    void setLevelDisplay(int level, float experience, bool instant = false);
    void onClick();

    // What the bar's parameter shows for a fraction of the level: the sliver plus the rest in
    // proportion.
    static float fillParameterFor(float experience);

    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<LevelDisplay> createPrefab();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void refresh(bool instant);

    float _lastXpPercent = -1;
    bool _subscribedToEvents = false;
    engine::TweenHandle _parameterTween;
    engine::TweenHandle _fillTween;
    engine::ScopedConnection _userInfoUpdated;
    engine::ScopedConnection _levelUp;
    engine::ScopedConnection _clickConnection;
};
