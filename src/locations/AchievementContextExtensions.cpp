/*
 * Supplies the look of a badge level: the two gradient colours for its rank text and its picture
 * on the location's sprite sheet. The sheet is a flat list read as rows of five, one row per badge
 * level starting with NONE, one column per achievement in the location's order. The current-badge
 * lookup takes the level from the player's counter and uses the same path.
 */
#include "locations/AchievementContextExtensions.h"

#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"

void AchievementContextExtensions::getRankGradient(BadgeColor color, Color32& topColor,
                                                   Color32& bottomColor) {
    switch (color) {
        case BadgeColor::BRONZE:
            topColor = {230, 185, 154, 255};
            bottomColor = {186, 90, 52, 255};
            return;
        case BadgeColor::SILVER:
            topColor = {255, 255, 255, 255};
            bottomColor = {139, 139, 139, 255};
            return;
        case BadgeColor::GOLD:
            topColor = {255, 227, 0, 255};
            bottomColor = {255, 153, 0, 255};
            return;
        case BadgeColor::DIAMOND:
            topColor = {255, 255, 255, 255};
            bottomColor = {0, 181, 255, 255};
            return;
        // NONE leaves the switch for the white pair below, as does a value that matches no case.
        case BadgeColor::NONE: break;
    }
    topColor = {255, 255, 255, 255};
    bottomColor = {255, 255, 255, 255};
}

std::string AchievementContextExtensions::badgeSprite(const AchievementContext& achievement,
                                                      const LocationContext& location, BadgeColor color) {
    const auto& list = location.achievements();
    std::size_t column = list.size();
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Compares trait and name rather than addresses, so a copy of the achievement is found
        // too. The first match gives the column.
        if (list[k].trait() == achievement.trait() && list[k].name() == achievement.name()) {
            column = k;
            break;
        }
    }
    const int level = static_cast<int>(color);
    // A column of 5 or more would run into the next level's row, so it gets no picture.
    if (column >= 5 || level < 0 || level > static_cast<int>(BadgeColor::DIAMOND)) return {};
    const std::vector<std::string> sheet = location.achievementSprites();
    // GOLD is level 3, so the achievement in column 2 is at 3 × 5 + 2 = 17.
    const std::size_t at = static_cast<std::size_t>(level) * 5 + column;
    // A sheet with too few entries, or none, gives an empty string instead of a read past its end.
    return at < sheet.size() ? sheet[at] : std::string();
}

std::string AchievementContextExtensions::getCurrentBadgeSprite(const AchievementContext& achievement,
                                                                const LocationContext& location) {
    return badgeSprite(achievement, location, achievement.badgeColor());
}
