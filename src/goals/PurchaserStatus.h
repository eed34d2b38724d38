#pragma once

// Which purchasers a challenge condition admits, by the player's count of completed purchases.
enum class PurchaserStatus : int {
    NONE = -1,
    NOT_A_PURCHASER = 0,
    PURCHASER = 1,
    // 10 to 20 purchases.
    MINNOW = 2,
    // 20 or more: a player with exactly 20 is both a minnow and a whale.
    WHALE = 3,
};

const char* toString(PurchaserStatus status);
// Whether a player with `purchases` completed purchases belongs to the group; NONE admits everyone,
// a value outside the enumeration no one.
bool admits(PurchaserStatus status, int purchases);
