#include "profile/UserInfo.h"

#include <limits>

namespace velmora::data {

void UserInfo::settleRoundInFlight(int coins, int experience) {
    _roundInFlight.clear();
    const long long total = static_cast<long long>(_coins) + coins;
    _coins = total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(total);
    // The experience setter checks for a level-up, notifies and saves: the credit, the experience and
    // the forgotten round go to the device in that one save.
    setExperience(_experience + experience);
}

}  // namespace velmora::data
