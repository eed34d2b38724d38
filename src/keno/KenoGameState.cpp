/*
 * Gives each round state its enumerator's name as a string literal, which callers can keep without
 * copying or freeing.
 */
#include "keno/KenoGameState.h"

const char* toString(KenoGameState state) {
    switch (state) {
        case KenoGameState::NONE: return "NONE";
        case KenoGameState::PICKING_NUMBERS: return "PICKING_NUMBERS";
        case KenoGameState::PLAYING: return "PLAYING";
        case KenoGameState::END_PLAYING: return "END_PLAYING";
        case KenoGameState::AWARD_WINNINGS: return "AWARD_WINNINGS";
        case KenoGameState::CHECK_CLASSIC_RED_BALL: return "CHECK_CLASSIC_RED_BALL";
        case KenoGameState::CHECK_MINI_GAME: return "CHECK_MINI_GAME";
        case KenoGameState::CHECK_DAILY_GOALS: return "CHECK_DAILY_GOALS";
    }
    // Reached only by a value outside the enumerators, such as 8 cast to the enum.
    return "UNKNOWN";
}
