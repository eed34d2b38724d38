/*
 * Turns a profile data kind into its enumerator's spelling; the results are string literals, so
 * callers may keep the pointer and must not free it.
 */
#include "profile/UserInfoData.h"

namespace velmora::data {

const char* toString(UserInfoData data) {
    switch (data) {
        case UserInfoData::ALL: return "ALL";
        case UserInfoData::NAME: return "NAME";
        case UserInfoData::EMAIL: return "EMAIL";
        case UserInfoData::OPT_IN: return "OPT_IN";
        case UserInfoData::VERSION: return "VERSION";
        case UserInfoData::LOGINS: return "LOGINS";
        case UserInfoData::PURCHASES: return "PURCHASES";
        case UserInfoData::COLLECT: return "COLLECT";
        case UserInfoData::COINS: return "COINS";
        case UserInfoData::EXPERIENCE: return "EXPERIENCE";
        case UserInfoData::LEVEL: return "LEVEL";
        case UserInfoData::PIGGYBANK: return "PIGGYBANK";
    }
    // Reached only by a number cast to the enum that matches no case, such as 12.
    return "";
}

}  // namespace velmora::data
