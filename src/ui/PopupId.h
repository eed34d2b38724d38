#pragma once

#include <optional>
#include <string_view>

namespace velmora::system {

// Identifies a popup kind. The value is also the index of the popup's entry in popups.json and in the
// manager's context list, so members are never renumbered.
enum class PopupId : int {
    ACHIEVEMENT_LEVEL_UP = 0,
    ACHIEVEMENTS = 1,
    BROADCAST = 2,
    COLLECT = 3,
    DAILY_GOALS = 4,
    ERROR = 5,
    HOW_TO_PLAY = 6,
    LEVEL_UP = 7,
    MESSAGE_NOTIF = 8,
    OPT_IN = 9,
    OUT_OF_CURRENCY = 10,
    PIGGY = 11,
    PROMO = 12,
    PURCHASE_SUCCESS = 13,
    RATE_US = 14,
    SAVE_REMINDER = 15,
    SETTINGS = 16,
    STORE = 17,
    SUPPORT_CENTER = 18,
    CHEAT = 19,
    UPDATE_PROMPT = 20,
    GIFT = 21,
    REWARDS = 22,
    BONUS_WHEEL = 23,
    TIMED_CHALLENGE = 24,
    REWARDS_TIMED_CHALLENGE = 25,
    TIMED_CHALLENGE_BADGES = 26,
};

inline constexpr int kPopupIdCount = 27;

// "ERROR", "LEVEL_UP"...; "UNKNOWN" for a value outside the enumeration.
const char* toString(PopupId id);
// The name of an int identifier, "UNKNOWN" when it names no popup.
const char* popupIdName(int id);
std::optional<PopupId> popupIdFromName(std::string_view name);
bool isValidPopupId(int id);
// The class opened under the identifier ("LevelUpPopup"); its prefab's default asset name.
const char* popupClassName(PopupId id);

}  // namespace velmora::system
