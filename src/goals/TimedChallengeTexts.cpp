/*
 * Turns challenge data into the wording the screens show: goal titles, reward lines, time left and
 * shortened locations. The functions keep no state and touch no widgets. The helpers above them
 * replace text and cut UTF-8 by character instead of by byte.
 */
#include "goals/TimedChallengeTexts.h"

#include "util/Utils.h"

#include <fmt/format.h>

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched word
    // is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Counts code points so a name with accents is not cut inside a character.
std::size_t utf8Length(const std::string& text) {
    std::size_t n = 0;
    // In UTF-8, bytes of the form 10xxxxxx continue a character, so only the others are counted:
    // "é" is two bytes but adds 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string utf8Prefix(const std::string& text, std::size_t chars) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts just before the first byte of the character after the last one kept, so no
            // character is split. Shorter text falls through and is returned whole.
            if (n == chars) return text.substr(0, i);
            ++n;
        }
    }
    return text;
}

}  // namespace

std::string TimedChallengeTexts::goalText(const std::string& displayTitle, int quantity) {
    std::string text = displayTitle;
    replaceAll(text, "Spin", "Play");
    replaceAll(text, "Credits", "Coins");
    replaceAll(text, "Times", "Rounds");
    replaceAll(text, "{0}", Utils::formatAmount(quantity));
    return text;
}

TimedChallengeTexts::RewardLines TimedChallengeTexts::rewardLines(int coins, int powerups, int maxBet) {
    const std::string coinLine = fmt::format("+{} Coins!", Utils::formatAmount(coins));
    const std::string powerupLine = fmt::format("+{} Powerups!", Utils::formatAmount(powerups));
    // Multiplied in 64 bits because 50,000 powerups at a bet of 100,000 would overflow an int.
    // With 5,000 coins, 10 powerups and a bet of 500 the two sides tie, and coins lead. The second
    // line is hidden when its amount is 0.
    if (static_cast<long long>(coins) >= static_cast<long long>(powerups) * maxBet)
        return {coinLine, powerupLine, powerups != 0};
    return {powerupLine, coinLine, coins != 0};
}

std::string TimedChallengeTexts::timeLeft(const engine::DateTime& end) {
    return Utils::convertTimerString(end, true, true, true);
}

std::string TimedChallengeTexts::shortTarget(const std::string& displayTarget, bool* cut) {
    // 25 characters stay whole; 30 become the first 23 plus three dots, 26 in all.
    const bool longer = utf8Length(displayTarget) > kTargetLimit;
    if (cut != nullptr) *cut = longer;
    return longer ? utf8Prefix(displayTarget, kTargetKept) + "..." : displayTarget;
}
