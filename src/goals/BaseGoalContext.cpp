/*
 * Turns a goal's progress counter into a 0 to 1 fraction and advances it until the goal latches
 * complete.
 */
#include "goals/BaseGoalContext.h"

#include <algorithm>
#include <limits>

float BaseGoalContext::progressPercentage() const {
    if (_progressToComplete <= 0) return 1.0f;
    return std::clamp(static_cast<float>(_currentProgress) / static_cast<float>(_progressToComplete), 0.0f,
                      1.0f);
}

void BaseGoalContext::increment(int amount) {
    if (_complete) return;
    if (_progressToComplete == 0) {
        _complete = true;
        return;
    }
    // Summed in 64 bits so a huge amount stops at the int maximum instead of overflowing; a
    // negative amount counts as 0.
    const long long sum = static_cast<long long>(_currentProgress) + std::max(0, amount);
    _currentProgress = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
    if (_currentProgress >= _progressToComplete) _complete = true;
}
