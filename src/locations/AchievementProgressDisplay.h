#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "locations/LocationContext.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

// The achievement bar of a lobby tile: how far the location's five achievements are, and its chest.
// A complete location whose chest was not opened yet shows the closed chest; tapping it pays the chest
// once. Everything else shows the trophy; a tap on the bar or the trophy opens the achievements.
class AchievementProgressDisplay : public engine::Object {
public:
    static constexpr float FILL_SPEED_SECONDS = 0.5f;
    // A sliver of the bar is always visible, so an empty bar still reads as a bar.
    static constexpr float START_FILL_AMOUNT = 0.011f;
    static constexpr const char* FILL_TWEEN_NAME = "AchievementProgressDisplay.fill";

    explicit AchievementProgressDisplay(std::string name = "AchievementProgressDisplay");
    ~AchievementProgressDisplay() override;

    // --- scene references (set by the prefab builder; non-owning) ---------------------------
    engine::Label* progressText = nullptr;
    engine::Image* fillImage = nullptr;
    engine::Image* iconImage = nullptr;
    engine::Button* iconButton = nullptr;
    // Over the bar, so a tap on it opens the achievements instead of the room.
    engine::Button* barButton = nullptr;
    std::string chestClosedSprite;
    std::string chestOpenSprite;
    std::string trophySprite;

    void init(const LocationContext& context);
    void bindUI();
    // Fill 0.011 + p × 0.989 and "<⌊p × 100⌋>% Complete"; animated unless the player is coming back
    // from the table.
    void setProgressBar(float percentage);
    // A tap on the bar: the location's achievements screen.
    void onClick();
    // The chest: pays the location's payout once (through the reward popup) when it is complete.
    void OnClickIcon();

    const LocationContext& locationContext() const { return _locationContext; }
    float lastPercentage() const { return _lastPercentage; }
    bool showsClosedChest() const;

    // "99% Complete" for 0.996.
    static std::string progressLabel(float percentage);
    static float fillFor(float percentage);

    // The bar, its label and the chest or trophy icon (a Button).
    static std::unique_ptr<AchievementProgressDisplay> createPrefab();

    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);

    LocationContext _locationContext;
    float _lastPercentage = 0;
    // A chest reward is on screen: the icon stays the open chest until the reward popup closes.
    bool _collected = false;
    bool _subscribedToEvents = false;
    engine::ScopedConnection _userInfoConnection;
    engine::ScopedConnection _iconClickConnection;
    engine::ScopedConnection _barClickConnection;
    engine::TweenHandle _fillTween;
};
