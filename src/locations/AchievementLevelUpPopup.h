#pragma once

#include "engine/Tween.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "ui/Popup.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}
class AchievementBadgeDisplay;
class RankUpExplosion;

// A new badge, shown big for three seconds: the badge picture, the achievement's name and the rank
// it reached, in the rank's own colours.
class AchievementLevelUpPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/AchievementLevelUpPopup";
    static constexpr double kAutoCloseSeconds = 3.0;

    explicit AchievementLevelUpPopup(std::string name = "AchievementLevelUpPopup");

    // Opens popup ACHIEVEMENT_LEVEL_UP for the achievement's current badge.
    static void open(const LocationContext& location, const AchievementContext& achievement);
    void init(const LocationContext& location, const AchievementContext& achievement);
    void close() override;

    // "<color=#FFC300><size=+20>Regular</size></color>\nBRONZE"
    static std::string descriptionFor(const AchievementContext& achievement);

    AchievementBadgeDisplay* badgeDisplay = nullptr;
    engine::Label* descriptionText = nullptr;
    RankUpExplosion* rankUpExplosion = nullptr;

    static std::unique_ptr<AchievementLevelUpPopup> createPrefab();
    static void registerPrefab();

    void onDestroy() override;

private:
    engine::TweenHandle _closeTimer;
};
