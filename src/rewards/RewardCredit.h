#pragma once

#include "engine/platform/Preferences.h"

#include <climits>

// How rewards reach the profile: amounts added without wrapping, and every credit written to the
// device in one go, so a process killed half-way leaves either all of it or none.
class RewardCredit {
public:
    // balance + amount, held to 0…INT_MAX (a reward never wraps a balance negative).
    static int add(int balance, long long amount) {
        const long long sum = static_cast<long long>(balance) + amount;
        if (sum > INT_MAX) return INT_MAX;
        if (sum < 0) return 0;
        return static_cast<int>(sum);
    }

    // One device transaction for the scope of a credit; the profile's own saves fold into it.
    using Transaction = engine::Preferences::Transaction;
};
