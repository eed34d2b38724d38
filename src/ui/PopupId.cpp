/*
 * Maps popup identifiers to their names and class names, and names back to identifiers. The
 * lookups share one constant table indexed by the enum's value, and those taking an identifier
 * check its range first, so a stray integer gives a fallback text instead of a read outside the
 * table.
 */
#include "ui/PopupId.h"

#include <array>

namespace velmora::system {

namespace {

struct PopupIdInfo {
    const char* name;
    const char* className;
};

// Row order must match the PopupId values, since nothing in a row states its identifier: row 5 is
// ERROR. Swapping two rows compiles but mislabels both popups. A new identifier needs a row here
// and a higher kPopupIdCount; a row left out would hold null pointers.
constexpr std::array<PopupIdInfo, kPopupIdCount> kInfo = {{
    {"ACHIEVEMENT_LEVEL_UP", "AchievementLevelUpPopup"},
    {"ACHIEVEMENTS", "AchievementsPopup"},
    {"BROADCAST", "BroadcastPopup"},
    {"COLLECT", "CollectPopup"},
    {"DAILY_GOALS", "DailyGoalsPopup"},
    {"ERROR", "ErrorPopup"},
    {"HOW_TO_PLAY", "HowToPlayPopup"},
    {"LEVEL_UP", "LevelUpPopup"},
    {"MESSAGE_NOTIF", "MessageManagerNotifPopup"},
    {"OPT_IN", "OptInPopup"},
    {"OUT_OF_CURRENCY", "OutOfPopup"},
    {"PIGGY", "PiggyPopup"},
    {"PROMO", "PromoPopup"},
    {"PURCHASE_SUCCESS", "PurchaseSuccessPopup"},
    {"RATE_US", "RaterPopup"},
    {"SAVE_REMINDER", "SaveReminderPopup"},
    {"SETTINGS", "SettingsPopup"},
    {"STORE", "StorePopup"},
    {"SUPPORT_CENTER", "SupportCenterPopup"},
    {"CHEAT", "CheatPopup"},
    {"UPDATE_PROMPT", "UpdatePromptPopup"},
    {"GIFT", "GiftPopup"},
    {"REWARDS", "RewardPopup"},
    {"BONUS_WHEEL", "BonusWheelPopup"},
    {"TIMED_CHALLENGE", "TimedChallengePopup"},
    {"REWARDS_TIMED_CHALLENGE", "TimeChallengeRewardPopup"},
    {"TIMED_CHALLENGE_BADGES", "TimedChallengeBadgePopup"},
}};

}  // namespace

bool isValidPopupId(int id) {
    return id >= 0 && id < kPopupIdCount;
}

const char* popupIdName(int id) {
    return isValidPopupId(id) ? kInfo[id].name : "UNKNOWN";
}

const char* toString(PopupId id) {
    return popupIdName(static_cast<int>(id));
}

// An identifier out of range gives an empty string, not null, so the result can be appended to a
// path.
const char* popupClassName(PopupId id) {
    int value = static_cast<int>(id);
    return isValidPopupId(value) ? kInfo[value].className : "";
}

// Matches the whole name, case included; "UNKNOWN" is no row and gives nullopt.
std::optional<PopupId> popupIdFromName(std::string_view name) {
    for (int i = 0; i < kPopupIdCount; ++i) {
        if (name == kInfo[i].name) return static_cast<PopupId>(i);
    }
    return std::nullopt;
}

}  // namespace velmora::system
