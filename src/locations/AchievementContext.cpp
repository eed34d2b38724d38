/*
 * Derives badge level, progress, next target and bonus from one profile counter and a list of
 * thresholds. The methods that take a counter do the arithmetic and need no profile; the others
 * look the counter up by trait first. Badge levels double as indexes, so the order of the
 * BadgeColor values must match the thresholds and the rewards.
 */
#include "locations/AchievementContext.h"

#include "app/MainGame.h"
#include "profile/UserInfo.h"

#include <algorithm>

AchievementContext::AchievementContext(std::string name, std::string description,
                                       std::vector<int> requirement, std::string trait)
    : _name(std::move(name)),
      _description(std::move(description)),
      _requirement(std::move(requirement)),
      _trait(std::move(trait)) {}

BadgeColor AchievementContext::badgeColorFor(std::optional<int> counter) const {
    if (!counter) return BadgeColor::NONE;
    // Four badge levels at most, however many thresholds were authored.
    const std::size_t levels = std::min<std::size_t>(_requirement.size(), 4);
    int reached = 0;
    for (std::size_t k = 0; k < levels; ++k) {
        // With thresholds 10, 50, 100, 500 a counter of 60 reaches index 1, giving level 2,
        // SILVER. The loop does not stop at a miss, so the highest index reached wins.
        if (*counter >= _requirement[k]) reached = static_cast<int>(k) + 1;
    }
    return static_cast<BadgeColor>(reached);
}

int AchievementContext::currentProgressFor(std::optional<int> counter) const {
    // The inner max keeps the upper bound from falling below 0, which clamp does not allow.
    return std::clamp(counter.value_or(0), 0, std::max(0, lastRequirement()));
}

int AchievementContext::currentRequirementFor(std::optional<int> counter) const {
    if (_requirement.empty()) return 0;
    // The level is also the index of the next threshold: level 2 points at 100 in that list.
    // DIAMOND, level 4, is held at index 3, and the next line covers shorter lists.
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(badgeColorFor(counter)), 3);
    return _requirement[std::min(index, _requirement.size() - 1)];
}

int AchievementContext::lastRequirement() const {
    return _requirement.empty() ? 0 : _requirement.back();
}

std::optional<int> AchievementContext::counter() const {
    const auto& counters = velmora::data::UserInfo::instance()->AchievementStatsDict();
    auto it = counters.find(_trait);
    // Missing is not the same as 0: a counter of 0 would reach a threshold of 0, a missing one
    // reaches none.
    if (it == counters.end()) return std::nullopt;
    return it->second;
}

BadgeColor AchievementContext::nextBadgeColor(BadgeColor color) {
    if (color == BadgeColor::DIAMOND) return BadgeColor::DIAMOND;
    return static_cast<BadgeColor>(static_cast<int>(color) + 1);
}

BadgeColor AchievementContext::nextBadgeColor() const {
    return nextBadgeColor(badgeColor());
}

int AchievementContext::bonusAmount() const {
    const int badge = static_cast<int>(badgeColor());
    if (badge <= 0) return 0;
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    if (game == nullptr) return 0;
    const std::vector<int>& rewards = game->achievementRewards();
    // NONE has no reward entry, so BRONZE maps to index 0 and SILVER to index 1.
    const auto index = static_cast<std::size_t>(badge - 1);
    return index < rewards.size() ? rewards[index] : 0;
}
