#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>

namespace engine {
class Label;
}

// The settings screen behind the HUD's "?" button: sound, ball speed, ball animation and push
// messages, the how-to-play pages, rating, support by e-mail and the support centre, and the
// version of the game.
class SettingsPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/SettingsPopup";

    explicit SettingsPopup(std::string name = "SettingsPopup");

    engine::Label* versionText = nullptr;

    static void open();
    // The mail button.
    void sendEmail();

    void start() override;

    static std::unique_ptr<SettingsPopup> createPrefab();
    static void registerPrefab();
};
