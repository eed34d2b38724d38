#pragma once

namespace velmora::data {

// Kinds of profile data, as the server and older tools name them.
enum class UserInfoData : int {
    ALL = 0,
    NAME = 1,
    EMAIL = 2,
    OPT_IN = 3,
    VERSION = 4,
    LOGINS = 5,
    PURCHASES = 6,
    COLLECT = 7,
    COINS = 8,
    EXPERIENCE = 9,
    LEVEL = 10,
    PIGGYBANK = 11,
};

const char* toString(UserInfoData data);

}  // namespace velmora::data
