/*
 * Opens a reward popup by scene name with fixed amounts, and for the spinning wheel also presses
 * the spin button. start is called once to open the popup; drive is then called repeatedly until
 * the wheel can be pressed.
 */
#include "RewardScenes.h"

#include "profile/UserInfo.h"
#include "rewards/BonusSpinWheel.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/GiftPopup.h"
#include "rewards/PiggyPopup.h"
#include "rewards/RewardPopup.h"
#include "ui/PopupManager.h"

#include <array>

namespace RewardScenes {

namespace {

// Nothing sets this back, so the wheel is pressed once in a run of the program.
bool spinPressed = false;

}  // namespace

bool isRewardScene(const std::string& scene) {
    static constexpr std::array<const char*, 6> kScenes = {"wheel",          "wheel-spin", "reward",
                                                           "reward-collect", "gift",       "piggy"};
    for (const char* name : kScenes) {
        if (scene == name) return true;
    }
    return false;
}

void start(const std::string& scene) {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    if (scene == "wheel" || scene == "wheel-spin") {
        BonusWheelPopup::open();
    } else if (scene == "reward") {
        // Nothing is credited here: the popup is handed the payment as a callback.
        RewardPopup::open(500, 0, [user] { user->setCoins(user->Coins() + 500); });
    } else if (scene == "reward-collect") {
        // The callback pays both parts in one sum, 150 + 40 = 190.
        RewardPopup::openCollect(150, 40, [user] { user->setCoins(user->Coins() + 190); });
    } else if (scene == "gift") {
        GiftPopup::open(GiftPopup::GiftType::DAILYGOALS_METER_1, 250, 1, [user] {
            user->setCoins(user->Coins() + 250);
            user->setPowerups(user->Powerups() + 1);
        });
    } else if (scene == "piggy") {
        // Set before opening, so the profile already holds the tickets when the popup starts.
        user->setTickets(2500);
        PiggyPopup::open();
    }
}

void drive(const std::string& scene) {
    if (scene != "wheel-spin" || spinPressed) return;
    auto* manager = velmora::system::PopupManager::instance();
    auto* popup = manager != nullptr
                      ? manager->getOpenPopup<BonusWheelPopup>(velmora::system::PopupId::BONUS_WHEEL)
                      : nullptr;
    BonusSpinWheel* wheel = popup != nullptr ? popup->wheel() : nullptr;
    // Any condition not met yet just returns, and the next call tries again.
    if (wheel == nullptr || !wheel->showing() || !wheel->interactable()) return;
    // Set before the click, so a call to drive from inside it could not press twice.
    spinPressed = true;
    wheel->onSpinClick();
}

}  // namespace RewardScenes
