#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>

// Reminds a high-level player without an e-mail address to add one in the support centre.
class SaveReminderPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/SaveReminderPopup";
    static constexpr float SUPPORT_DELAY_SECONDS = 0.25f;

    explicit SaveReminderPopup(std::string name = "SaveReminderPopup");

    // onComplete becomes the popup's close action.
    static void open(Action onComplete);
    // Closes the reminder and opens the support centre a moment later.
    void supportCenterClicked();

    static std::unique_ptr<SaveReminderPopup> createPrefab();
    static void registerPrefab();
};
