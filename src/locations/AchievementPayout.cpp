/*
 * Credits a payout on top of the player's current balances; every call adds it again.
 */
#include "locations/AchievementPayout.h"

#include "profile/UserInfo.h"

void AchievementPayout::collect() const {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    user->setCoins(user->Coins() + _coins);
    user->setPowerups(user->Powerups() + _powerups);
}
