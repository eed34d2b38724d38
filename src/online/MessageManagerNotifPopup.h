#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}

// The small popup a push message's gift shows in; it closes itself after a few seconds.
class MessageManagerNotifPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/MessageManagerNotifPopup";
    static constexpr float AUTO_CLOSE_SECONDS = 5.0f;

    explicit MessageManagerNotifPopup(std::string name = "MessageManagerNotifPopup");

    engine::Label* titleText = nullptr;
    engine::Label* coinAmountText = nullptr;
    engine::Label* powerupAmountText = nullptr;
    engine::Object* powerupPanel = nullptr;
    engine::Object* coinPanel = nullptr;

    static void open(const std::string& message, int coins = 0, int powerups = 0);
    void init(const std::string& message, int coins, int powerups);

    static std::unique_ptr<MessageManagerNotifPopup> createPrefab();
    static void registerPrefab();

private:
    // A second message while this one is up restarts the count-down instead of closing early.
    int _shown = 0;
};
