#pragma once

// The states of one Keno round, in the order the table walks them (see KenoGame::processNextState).
enum class KenoGameState : int {
    NONE = 0,
    PICKING_NUMBERS = 1,
    PLAYING = 2,
    END_PLAYING = 3,
    AWARD_WINNINGS = 4,
    CHECK_CLASSIC_RED_BALL = 5,
    CHECK_MINI_GAME = 6,
    CHECK_DAILY_GOALS = 7,
};

const char* toString(KenoGameState state);
