#pragma once

#include <functional>
#include <string>

namespace engine {
class Object;
}

// What a slide-in notice is about.
enum class NotificationType : int {
    ACHIEVEMENT_LEVEL = 0,
    DAILY_GOAL_PROGRESS = 1,
    DAILY_GOAL_COMPLETE = 2,
};

const char* toString(NotificationType type);

// A slide-in notice as the notification queue sees it: shown once, it calls onComplete when it has
// slid out (or at once when it has nothing to show this player).
class INotification {
public:
    virtual ~INotification() = default;

    virtual void show(std::function<void()> onComplete) = 0;
    virtual engine::Object* gameObject() = 0;
    virtual NotificationType GetNotificationType() const = 0;
    // The notice's words as the player reads them, without markup (logs, the autoplay summary).
    virtual std::string notificationText() const = 0;
    // False while it waits in the queue or after it decided to show nothing.
    virtual bool displayed() const = 0;
};
