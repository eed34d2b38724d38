#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A round between the save that took its bet and the save that credits it, as the device holds it:
// if the game is killed or closed in between, the next start pays it from this record, once. The
// record is text inside the profile document (its "roundInFlight" key), so it travels in the very
// saves that take and pay the coins.
struct RoundInFlight {
    std::string location;
    int bet = 0;
    std::vector<int> picks;
    // Filled once the draw is decided; a record without it is a round that never drew.
    bool drawRecorded = false;
    std::vector<int> drawn;
    std::vector<bool> red;
    // What the table pays for the draw (the classic room's doubling included).
    int basePayout = 0;
    bool bonusGame = false;
    // What the bonus game had won when last saved; unplayed picks are forfeit.
    int bonusWinnings = 0;

    std::string toText() const;
    // Nothing for empty or unreadable text (old profiles have none).
    static std::optional<RoundInFlight> parse(std::string_view text);

    // Coins an interrupted round is settled with: the payout and the bonus winnings reached, or the bet
    // back when the round never drew.
    int settlementCoins() const;

    // At start: pays the profile's interrupted round, if it has one, in one save, and tells the player
    // in a message box. Returns the coins paid (nothing when there was no round).
    static std::optional<int> settlePending();
};
