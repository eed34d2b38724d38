#pragma once

#include "hud/SlideInNotification.h"
#include "locations/AchievementContext.h"
#include "locations/BadgeColor.h"
#include "locations/LocationContext.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine

// The slide-in notice of a badge just earned in a location: the badge, the achievement's name and
// the rank reached; a tap opens that location's achievements. Keeps copies of the location and the
// achievement, and the rank as it was when earned.
class AchievementNotification : public SlideInNotification {
public:
    static constexpr float SHOWING_X_POS = 336.0f;
    static constexpr float HIDING_X_POS = -320.0f;
    static constexpr float SECONDS_TO_DISPLAY = 4.0f;
    // Players at this level or below are spared badge notices.
    static constexpr int kHighestSilentLevel = 2;

    explicit AchievementNotification(std::string name = "AchievementNotification");

    // Layout references (set by the prefab builder).
    engine::Image* _achievementBadge = nullptr;
    engine::Label* _achievementText = nullptr;
    engine::Label* _rankText = nullptr;

    void init(const AchievementContext& achievement, const LocationContext& location);
    void show(std::function<void()> onComplete) override;
    NotificationType GetNotificationType() const override { return NotificationType::ACHIEVEMENT_LEVEL; }
    std::string notificationText() const override;
    void bindUI();
    void onClick() override;

    const AchievementContext& achievementContext() const { return _achievementContext; }
    const LocationContext& locationContext() const { return _locationContext; }
    BadgeColor badgeColor() const { return _badgeColor; }

    static std::unique_ptr<AchievementNotification> createPrefab();

protected:
    float showingX() const override { return SHOWING_X_POS; }
    float hidingX() const override { return HIDING_X_POS; }
    float secondsToDisplay() const override { return SECONDS_TO_DISPLAY; }

private:
    std::string badgeSprite() const;

    AchievementContext _achievementContext;
    LocationContext _locationContext;
    BadgeColor _badgeColor = BadgeColor::NONE;
};
