/*
 * Keeps a text record of the round being played in the user's profile, growing it stage by stage.
 * The bet writes location, stake and picks; the draw then adds its numbers, red balls and base
 * payout, and a bonus game adds its winnings. The draw and bonus stages parse the stored text,
 * change it and save it themselves, while holding and clearing leave the save to others.
 */
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "keno/RoundInFlight.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

using velmora::data::UserInfo;

namespace {

std::optional<RoundInFlight> current() {
    return RoundInFlight::parse(UserInfo::instance()->roundInFlight());
}

}  // namespace

void KenoGame::holdRoundInFlight() {
    RoundInFlight round;
    round.location = currentLocationName();
    round.bet = _currentBetAmount;
    round.picks = selectedNumbers();
    // No save here: the bet's own save carries the record.
    UserInfo::instance()->setRoundInFlight(round.toText());
}

void KenoGame::recordDrawInFlight() {
    std::optional<RoundInFlight> round = current();
    // Without a record that parses there is nothing to extend, so the draw is neither stored nor
    // saved.
    if (!round) return;
    round->drawRecorded = true;
    round->drawn = _chosenNumbers;
    round->red = _drawnRed;
    // Matches are counted against the recorded picks, not the current selection.
    const KenoPayouts::NumberSet picks(round->picks);
    int matches = 0;
    for (int n : _chosenNumbers) matches += picks.contains(n) ? 1 : 0;
    std::int64_t payout = KenoPayouts::payout(static_cast<int>(round->picks.size()), matches, _currentBetAmount);
    // The classic room doubles per red ball on a pick (from at least the bet).
    if (!currentLocationHasMiniGame() && _redBallCount > 0) {
        // With a bet of 100, no base win and two red balls, 0 becomes 100, then 200, then 400.
        payout = std::max<std::int64_t>(payout, _currentBetAmount);
        for (int i = 0; i < _redBallCount; ++i) payout = std::min<std::int64_t>(payout * 2, std::numeric_limits<int>::max());
    }
    // The record's field is narrower than the 64-bit payout, so cap before the cast.
    round->basePayout = static_cast<int>(std::min<std::int64_t>(payout, std::numeric_limits<int>::max()));
    UserInfo* user = UserInfo::instance();
    user->setRoundInFlight(round->toText());
    user->save(false);
}

void KenoGame::recordBonusInFlight(int winnings) {
    std::optional<RoundInFlight> round = current();
    if (!round) return;
    round->bonusGame = true;
    round->bonusWinnings = winnings;
    UserInfo* user = UserInfo::instance();
    user->setRoundInFlight(round->toText());
    user->save(false);
}

void KenoGame::clearRoundInFlight() {
    // The credit's save that follows writes the cleared record.
    UserInfo::instance()->setRoundInFlight("");
}
