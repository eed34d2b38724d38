/*
 * Turns an unfinished round into text and back, and settles one left over from an earlier run. At
 * settlement the profile's text is parsed, the coins are worked out, the profile is credited, and
 * only then is the player told. A round with a recorded draw pays its winnings; one without gets
 * its bet back. Text that cannot be used is cleared from the profile and pays nothing.
 */
#include "keno/RoundInFlight.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "keno/KenoPayouts.h"
#include "profile/UserInfo.h"
#include "ui/ErrorPopup.h"
#include "util/Utils.h"

#include <limits>

std::string RoundInFlight::toText() const {
    engine::Json j;
    j["location"] = location;
    j["bet"] = bet;
    j["picks"] = picks;
    // The presence of a key carries the flag: parse sets drawRecorded when it finds "drawn", so
    // these keys must be left out before the draw.
    if (drawRecorded) {
        j["drawn"] = drawn;
        j["red"] = red;
        j["basePayout"] = basePayout;
    }
    // Written even when the winnings are 0, since the key alone tells parse that a bonus game was
    // under way.
    if (bonusGame) j["bonusWinnings"] = bonusWinnings;
    return j.dump();
}

std::optional<RoundInFlight> RoundInFlight::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::optional<engine::Json> j = engine::parseJson(text);
    if (!j || !j->is_object()) {
        engine::Log::warn("RoundInFlight: unreadable record ignored");
        return std::nullopt;
    }
    RoundInFlight r;
    try {
        // A missing key falls back to its default, while a value of the wrong type throws and
        // rejects the whole record.
        r.location = j->value("location", std::string());
        r.bet = j->value("bet", 0);
        r.picks = j->value("picks", std::vector<int>{});
        if (j->contains("drawn")) {
            r.drawRecorded = true;
            r.drawn = j->value("drawn", std::vector<int>{});
            r.red = j->value("red", std::vector<bool>{});
            r.basePayout = j->value("basePayout", 0);
        }
        if (j->contains("bonusWinnings")) {
            r.bonusGame = true;
            r.bonusWinnings = j->value("bonusWinnings", 0);
        }
    } catch (const std::exception&) {
        engine::Log::warn("RoundInFlight: record of the wrong shape ignored");
        return std::nullopt;
    }
    // A missing bet reads as 0 and is rejected here too, so a parsed round has a positive bet and
    // no negative amounts.
    if (r.bet <= 0 || r.basePayout < 0 || r.bonusWinnings < 0) return std::nullopt;
    return r;
}

int RoundInFlight::settlementCoins() const {
    if (!drawRecorded) return bet;
    // Added in 64 bits so the sum cannot overflow: 2,000,000,000 plus 500,000,000 is capped at
    // 2,147,483,647.
    const long long total = static_cast<long long>(basePayout) + bonusWinnings;
    return total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(total);
}

std::optional<int> RoundInFlight::settlePending() {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    if (user->roundInFlight().empty()) return std::nullopt;
    std::optional<RoundInFlight> round = parse(user->roundInFlight());
    if (!round) {
        // Nothing trustworthy to pay; drop it so it is not looked at again.
        user->setRoundInFlight("");
        user->save(false);
        return std::nullopt;
    }
    const int coins = round->settlementCoins();
    // The second argument is the bet for a drawn round and 0 for a refunded one.
    user->settleRoundInFlight(coins, round->drawRecorded ? round->bet : 0);
    const std::string message =
        round->drawRecorded
            ? "Your last round in " + round->location + " was interrupted.\nIt has been settled: " +
                  Utils::formatAmount(coins) + " coins paid" +
                  (round->bonusGame ? " (bonus game winnings included)." : ".")
            : "Your last round in " + round->location + " was interrupted before its draw.\nYour bet of " +
                  Utils::formatAmount(coins) + " coins is back.";
    velmora::system::ErrorPopup::showMessage("Round settled", message);
    // Can be 0 for a drawn round that won nothing, which differs from the empty result for no
    // usable round.
    return coins;
}
