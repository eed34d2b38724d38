/*
 * Takes the powerup count from the player's profile and shows a new figure as a timed count from
 * the old one.
 */
#include "hud/PowerupDisplay.h"

#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <algorithm>

using velmora::data::UserInfo;

PowerupDisplay::PowerupDisplay(std::string name) : BarCounterDisplay(std::move(name)) {}

int PowerupDisplay::profileAmount() const {
    return UserInfo::instance()->Powerups();
}

void PowerupDisplay::setAmount(int amount) {
    // A repeat of the target already being counted to must not restart the count.
    if (_counting && amount == _countTarget) return;
    finishCount();
    if (amount == _lastAmount) return;
    _counting = true;
    // A negative last amount counts up from 0.
    _countFrom = std::max(_lastAmount, 0);
    _countTarget = amount;
    startCount(0, kCountSeconds);
}

void PowerupDisplay::onClick() {
    TopHud::openStore(OutOfPopup::DisplayPage::POWERUPS);
}
