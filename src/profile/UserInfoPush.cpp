/*
 * Credits a numbered gift of coins and powerups to the profile at most once, by keeping the last
 * applied number in the achievement stats, which are set and saved together with the balances.
 */
#include "profile/UserInfo.h"

#include <algorithm>
#include <climits>

namespace velmora::data {

long long UserInfo::lastPushSeq() const {
    const auto it = _achievementStatsDict.find(kPushSeqStat);
    return it == _achievementStatsDict.end() ? 0 : std::max(0, it->second);
}

bool UserInfo::applyPushGift(long long seq, long long coins, long long powerups, long long* coinChange,
                             long long* powerupChange) {
    // The number must fit the int stat.
    if (!_achievementsInitialized || seq <= lastPushSeq() || seq > INT_MAX) return false;
    // Clamping the amount first keeps the sum from overflowing. A balance of 30 with -50 gives 0,
    // reported as a change of -30.
    auto within = [](long long balance, long long amount) {
        return static_cast<int>(std::clamp(balance + std::clamp(amount, -(1LL << 40), 1LL << 40), 0LL,
                                           static_cast<long long>(INT_MAX)));
    };
    const int newCoins = within(_coins, coins);
    const int newPowerups = within(_powerups, powerups);
    if (coinChange != nullptr) *coinChange = static_cast<long long>(newCoins) - _coins;
    if (powerupChange != nullptr) *powerupChange = static_cast<long long>(newPowerups) - _powerups;
    // Set together and written once: a kill can only find both or neither.
    _coins = newCoins;
    _powerups = newPowerups;
    _achievementStatsDict.insert_or_assign(kPushSeqStat, static_cast<int>(seq));
    save(false);
    return true;
}

}  // namespace velmora::data
