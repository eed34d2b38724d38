#pragma once

#include "goals/DailyGoalContext.h"
#include "hud/SlideInNotification.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine

// The slide-in notice of a daily goal that is ready to be turned in: its description, a bar that
// fills to the goal's progress, and a tap that opens the goals screen. It keeps a copy of the goal
// (slot and id find the live one again when it comes to show).
class GoalNotification : public SlideInNotification {
public:
    // Players below this level are spared goal notices.
    static constexpr int kMinimumLevel = 3;
    static constexpr double kBarSeconds = 0.5;
    // The bar's material parameter the renderer fills by.
    static constexpr const char* kAmountParameter = "_Amount";

    explicit GoalNotification(std::string name = "GoalNotification");

    float SHOWING_X_POS = 320;
    float HIDING_X_POS = -320;
    float SECONDS_TO_DISPLAY = 4;

    // Layout references (set by the prefab builder).
    engine::Object* _completePanel = nullptr;
    engine::Object* _incompletePanel = nullptr;
    engine::Image* _progressBarImage = nullptr;
    engine::Label* _descriptionText = nullptr;
    engine::Label* _progressText = nullptr;

    void init(const DailyGoalContext& context, NotificationType type);
    void show(std::function<void()> onComplete) override;
    NotificationType GetNotificationType() const override { return _notificationType; }
    std::string notificationText() const override;
    // Clamped to 0…1; at once, or animated from the bar's current value over kBarSeconds.
    void setProgressBar(float percent, bool instant = false);
    float progressBarAmount() const;
    void bindUI();
    void onClick() override;

    const DailyGoalContext& context() const { return _context; }

    static std::unique_ptr<GoalNotification> createPrefab();

protected:
    float showingX() const override { return SHOWING_X_POS; }
    float hidingX() const override { return HIDING_X_POS; }
    float secondsToDisplay() const override { return SECONDS_TO_DISPLAY; }
    void onShown() override;

private:
    DailyGoalContext _context;
    NotificationType _notificationType = NotificationType::DAILY_GOAL_PROGRESS;
};
