/*
 * Reads a goal's minimum bet, keeping "no limit" (0) apart from unusable text (nothing).
 */
#include "goals/GoalContext.h"

#include <charconv>

std::optional<int> GoalContext::parsedMinBet() const {
    if (requirementType != "min_bet" || requirementValue.empty()) return 0;
    int value = 0;
    const char* first = requirementValue.data();
    const char* last = first + requirementValue.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // The number must take up the whole text: "250" gives 250, while "250x", "-5" and an
    // overflowing value give nothing.
    if (ec != std::errc() || end != last || value < 0) return std::nullopt;
    return value;
}
