/*
 * Combines a location's design data with the player's profile to work out its lock state,
 * achievement progress and chest payout. Nothing derived is cached: the queries read the profile
 * or the achievement list again on each call. The payout is built from the same queries, so the
 * collected mark and the completion share decide whether anything is paid. Name lookup is separate
 * and goes through MainGame's location list.
 */
#include "locations/LocationContext.h"

#include "app/MainGame.h"
#include "locations/LocationContextExtensions.h"
#include "profile/UserInfo.h"

#include <algorithm>

LocationContext::LocationContext(std::string displayName, Location location, int unlockLevel, int maxSelects)
    : _displayName(std::move(displayName)),
      _location(location),
      _unlockLevel(unlockLevel),
      _maxSelects(maxSelects) {}

std::string LocationContext::getLocationName(Location location) {
    if (location == Location::NONE) return "";
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    if (game == nullptr) return "";
    for (const LocationContext& context : game->locations()) {
        if (context.location() == location) return context.displayName();
    }
    return "";
}

// The paths are built afresh on each call and follow the index, so index 7 gives
// "<sheet>/badge_7.svg", which is badgeColor 1, column 2.
std::vector<std::string> LocationContext::achievementSprites() const {
    std::vector<std::string> sprites;
    if (_achievementSpriteSheet.empty()) return sprites;
    for (int index = 0; index < BADGE_SPRITE_COUNT; ++index) {
        sprites.push_back(_achievementSpriteSheet + "/badge_" + std::to_string(index) + ".svg");
    }
    return sprites;
}

bool LocationContext::isLocked() const {
    return velmora::data::UserInfo::instance()->Level() < _unlockLevel;
}

bool LocationContext::achievementPayoutCollected() const {
    const auto& counters = velmora::data::UserInfo::instance()->AchievementStatsDict();
    // Only the presence of the key counts, not its value, so even a stored 0 would read as
    // collected.
    return counters.count(LocationContextExtensions::achievementKey(_location, "_collected")) != 0;
}

int LocationContext::currentAchievementRequirementTotal() const {
    int total = 0;
    for (const AchievementContext& achievement : _achievements) total += achievement.currentProgress();
    return total;
}

int LocationContext::achievementRequirementTotal() const {
    int total = 0;
    for (const AchievementContext& achievement : _achievements) total += achievement.lastRequirement();
    return total;
}

float LocationContext::achievementCompletionPercentage() const {
    const int required = achievementRequirementTotal();
    // Prevents a division by zero, and keeps a location without thresholds at 0 so that its chest
    // can't be collected.
    if (required <= 0) return 0.0f;
    // The casts keep the fraction: 30 of 120 gives 0.25, where integer division would give 0 until
    // the very end.
    return std::clamp(static_cast<float>(currentAchievementRequirementTotal()) / static_cast<float>(required),
                      0.0f, 1.0f);
}

int LocationContext::achievementBonusTotal() const {
    int total = 0;
    for (const AchievementContext& achievement : _achievements) total += achievement.bonusAmount();
    return total;
}

void LocationContext::collectAchievementPayout() const {
    if (achievementPayoutCollected() || achievementCompletionPercentage() < 1.0f) return;
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    // The "collected" mark and the chest's coins and powerups reach the device in one forced save: a
    // kill in between must neither pay twice nor record a chest that never paid.
    const std::string key = LocationContextExtensions::achievementKey(_location, "_collected");
    const auto& counters = user->AchievementStatsDict();
    const auto it = counters.find(key);
    // The mark has to be in memory before creditReward forces the save; the other way round, that
    // save would miss it. A missing counter starts from 0, so the first payout stores 1.
    user->setAchievementUnsaved(key, (it != counters.end() ? it->second : 0) + 1);
    user->creditReward(_achievementPayout.coins(), _achievementPayout.powerups(), true);
}
