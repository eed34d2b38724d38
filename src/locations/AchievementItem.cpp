/*
 * Turns one achievement's state into the contents of a row. init stores the achievement and its
 * badge pictures, then bindUI copies them into whichever widgets have been wired, skipping null
 * ones. The two text helpers work only from the context passed to them.
 */
#include "locations/AchievementItem.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/BadgeColor.h"
#include "util/Utils.h"

#include <fmt/format.h>

AchievementItem::AchievementItem(std::string name) : engine::Object(std::move(name)) {}

void AchievementItem::init(const AchievementContext& achievement, std::vector<std::string> sprites) {
    _achievementContext = achievement;
    _achievementSprites = std::move(sprites);
    bindUI();
}

std::string AchievementItem::descriptionFor(const AchievementContext& a) {
    // DIAMOND is the highest level, so there is no next badge to name and the text ends here.
    if (a.badgeColor() == BadgeColor::DIAMOND) return "MAX";
    const int requirement = a.currentRequirement();
    return fmt::format("<b>{}</b>\n<color=#ccc>Do this {} {} for {}", a.description(), requirement,
                       Utils::pluralize("time", requirement), toString(a.nextBadgeColor()));
}

std::string AchievementItem::totalFor(const AchievementContext& a) {
    if (a.badgeColor() == BadgeColor::DIAMOND) return fmt::format("{}/MAX", a.currentProgress());
    return fmt::format("{}/{}", a.currentProgress(), a.currentRequirement());
}

void AchievementItem::bindUI() {
    const auto level = static_cast<std::size_t>(_achievementContext.badgeColor());
    // The badge level is the index into the sprites, so they must run from NONE to DIAMOND: GOLD
    // is 3 and takes the fourth entry. If the list is too short, the icon keeps the picture it
    // had.
    if (achievementIcon != nullptr && level < _achievementSprites.size())
        achievementIcon->setSprite(_achievementSprites[level]);
    if (nameText != nullptr) nameText->setText(_achievementContext.name());
    if (descriptionText != nullptr) descriptionText->setText(descriptionFor(_achievementContext));
    if (totalText != nullptr) totalText->setText(totalFor(_achievementContext));
}
