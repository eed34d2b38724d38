#pragma once

#include "hud/SettingsButton.h"

#include <string>

namespace engine {
class Image;
}

// Push messages on or off. The push settings raise no change event, so a tap refreshes the button
// itself; it also tells the server, which stops queueing messages for an opted-out device.
class SettingsNotificationButton : public SettingsButton {
public:
    explicit SettingsNotificationButton(std::string name = "SettingsNotificationButton");

    engine::Image* notifImage = nullptr;
    // Shown while push messages are off.
    engine::Object* offText = nullptr;
    std::string onSprite;
    std::string offSprite;

    void onClick() override;
    void onSettingsChanged() override;
};
