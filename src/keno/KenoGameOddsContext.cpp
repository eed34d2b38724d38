/*
 * Supplies the default red-ball odds and looks a chance up by pick count, in one of two lists
 * picked by the powerup flag.
 */
#include "keno/KenoGameOddsContext.h"

KenoGameOddsContext KenoGameOddsContext::defaults() {
    KenoGameOddsContext odds;
    // Indexed by picks: about 0.08 / picks, so 4 picks give 0.02.
    odds.miniGameOdds = {0,       0.08f,   0.04f,   0.027f,  0.02f,   0.016f,  0.0133f,
                         0.0114f, 0.01f,   0.0089f, 0.008f,  0.0073f, 0.0067f, 0.0062f,
                         0.0057f, 0.0053f, 0.005f,  0.0047f, 0.0044f, 0.0042f, 0.004f};
    // 25 times the entry above, capped at 1: 0.027 becomes 0.675.
    odds.miniGameRedOdds = {0,       1,       1,       0.675f,  0.5f,    0.4f,    0.3325f,
                            0.285f,  0.25f,   0.2225f, 0.2f,    0.1825f, 0.1675f, 0.155f,
                            0.1425f, 0.1325f, 0.125f,  0.1175f, 0.11f,   0.105f,  0.1f};
    return odds;
}

float KenoGameOddsContext::chance(int picks, bool powerupActive) const {
    const std::vector<float>& list = powerupActive ? miniGameRedOdds : miniGameOdds;
    // Checks the list's real size, not ENTRIES, so a shorter loaded list yields 0 instead of an
    // out-of-range read.
    if (picks < 0 || picks >= static_cast<int>(list.size())) return 0;
    return list[picks];
}
