#include "bot/AutoplayBot.h"

#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "goals/TimeChallengeRewardPopup.h"
#include "goals/TimedChallengeBadgePopup.h"
#include "goals/TimedChallengePopup.h"

#include <fmt/format.h>

namespace {

constexpr double kChallengePatienceSeconds = 30.0;

}  // namespace

bool AutoplayBot::handleChallengePopups(velmora::system::Popup* top, Outcome& outcome) {
    engine::Object* target = nullptr;
    const char* what = nullptr;
    if (auto* reward = dynamic_cast<TimeChallengeRewardPopup*>(top)) {
        // Collect once the reward has been counted out, as a player would.
        if (!reward->rewardReady()) return true;
        target = reward->collectButton;
        what = "the challenge reward";
    } else if (auto* screen = dynamic_cast<TimedChallengePopup*>(top)) {
        target = screen->closeButton;
        what = "the challenges screen";
    } else if (auto* badges = dynamic_cast<TimedChallengeBadgePopup*>(top)) {
        target = badges->closeButton;
        what = "the badge screen";
    } else {
        return false;
    }
    // A popup still swinging in takes no taps yet; the tap is tried again next frame.
    if (!tap(target) && _world.time().time - _popupSince > kChallengePatienceSeconds)
        outcome = fail(fmt::format("{} could not be closed", what));
    return true;
}
