/*
 * Maps a scene name to the service popup it shows and opens that popup directly, with fixed
 * arguments where it needs any. The main loop calls startServiceScene once the lobby is usable and
 * reads false as "not mine", going on to the store scenes and then the table. isServiceScene
 * answers the same question from a separate list without opening anything.
 */
#include "ServiceScenes.h"

#include "app/UpdatePromptPopup.h"
#include "engine/widgets/Dropdown.h"
#include "hud/HowToPlayPopup.h"
#include "hud/SettingsPopup.h"
#include "online/MessageManagerNotifPopup.h"
#include "online/OptInPopup.h"
#include "online/RaterPopup.h"
#include "online/SaveReminderPopup.h"
#include "online/SupportCenterPopup.h"

#include <array>

using velmora::system::AnimatedPopup;
using velmora::system::PopupId;
using velmora::system::UpdatePromptPopup;

namespace {
// Keep these names in step with the branches of startServiceScene. The size is fixed too: removing
// a name without lowering 12 leaves a null entry, which the string comparison in isServiceScene
// must not meet.
constexpr std::array<const char*, 12> kScenes = {
    "support",       "support-faq", "settings",      "how-to-play",     "how-to-play-last", "opt-in",
    "save-reminder", "rate-us",     "update-prompt", "update-rewarded", "update-force",     "push-notif"};
}

bool isServiceScene(const std::string& scene) {
    for (const char* name : kScenes)
        if (scene == name) return true;
    return false;
}

bool startServiceScene(const std::string& scene) {
    if (scene == "settings") {
        SettingsPopup::open();
    } else if (scene == "how-to-play") {
        HowToPlayPopup::open();
    } else if (scene == "how-to-play-last") {
        AnimatedPopup::openAs<HowToPlayPopup>(PopupId::HOW_TO_PLAY, [](HowToPlayPopup* popup) {
            // Pages are turned one at a time until the last: from page 0 of 4, nextPage runs three
            // times. The size is cast to int so the comparison stays signed, and an empty list
            // turns no page.
            popup->show(true);
            while (popup->currentPage + 1 < static_cast<int>(popup->pages.size())) popup->nextPage();
        });
    } else if (scene == "support") {
        SupportCenterPopup::open(SupportCenterPopup::SupportPage::HOME, nullptr);
    } else if (scene == "support-faq") {
        AnimatedPopup::openAs<SupportCenterPopup>(PopupId::SUPPORT_CENTER, [](SupportCenterPopup* popup) {
            popup->init();
            popup->show(true);
            popup->showPage(SupportCenterPopup::SupportPage::FAQ);
            // The dropdown is set after its page is shown; without one the FAQ page still opens.
            if (popup->faqDropdown != nullptr) popup->faqDropdown->setValue(3);
        });
    } else if (scene == "opt-in") {
        OptInPopup::open(nullptr);
    } else if (scene == "save-reminder") {
        SaveReminderPopup::open(nullptr);
    } else if (scene == "rate-us") {
        RaterPopup::open(true);
    } else if (scene == "update-prompt") {
        UpdatePromptPopup::open(UpdatePromptPopup::UpdateType::PROMPT, nullptr);
    } else if (scene == "update-rewarded") {
        UpdatePromptPopup::open(UpdatePromptPopup::UpdateType::REWARDED, nullptr);
    } else if (scene == "update-force") {
        UpdatePromptPopup::open(UpdatePromptPopup::UpdateType::FORCE, nullptr);
    } else if (scene == "push-notif") {
        MessageManagerNotifPopup::open("Happy holidays from Velmora Keno!", 2500, 3);
    } else {
        return false;
    }
    return true;
}
