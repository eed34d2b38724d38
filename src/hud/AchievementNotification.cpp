/*
 * Drives the notice for a newly earned badge, from stored data to slide-in to tap. init must come
 * first, as it copies the achievement, location and rank that the other methods read. show then
 * either skips the notice for low-level players or fills the widgets and hands over to the base
 * class's slide-in. A tap opens the achievements of the stored location.
 */
#include "hud/AchievementNotification.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementContextExtensions.h"
#include "locations/AchievementsPopup.h"
#include "profile/UserInfo.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>
#include <utility>

using velmora::system::PopupId;
using velmora::system::PopupManager;

AchievementNotification::AchievementNotification(std::string name) : SlideInNotification(std::move(name)) {}

void AchievementNotification::init(const AchievementContext& achievement, const LocationContext& location) {
    _achievementContext = achievement;
    _locationContext = location;
    // Another badge of the same achievement may follow before this notice shows; it tells of this one.
    _badgeColor = achievement.badgeColor();
}

void AchievementNotification::show(std::function<void()> onComplete) {
    // The limit is inclusive: level 2 is skipped and level 3 is the first to see a notice.
    // onComplete is passed on along both paths.
    if (velmora::data::UserInfo::instance()->Level() <= kHighestSilentLevel) {
        skip(std::move(onComplete));
        return;
    }
    // init only stores data, so the widgets must be filled here, before the notice slides in.
    bindUI();
    slideInAndStay(std::move(onComplete));
}

std::string AchievementNotification::badgeSprite() const {
    // Passes the rank saved by init instead of letting the achievement's current one decide the
    // picture.
    return AchievementContextExtensions::badgeSprite(_achievementContext, _locationContext, _badgeColor);
}

void AchievementNotification::bindUI() {
    if (_achievementBadge != nullptr) {
        const std::string sprite = badgeSprite();
        // With no picture path the image keeps the sprite it already has.
        if (!sprite.empty()) _achievementBadge->setSprite(sprite);
    }
    if (_achievementText != nullptr) _achievementText->setText(_achievementContext.name());
    if (_rankText != nullptr) {
        _rankText->setText(toString(_badgeColor));
        Color32 top, bottom;
        AchievementContextExtensions::getRankGradient(_badgeColor, top, bottom);
        // The gradient comes from the same saved rank as the text above, so colour and wording
        // agree.
        _rankText->setVerticalGradient(top.toColor(), bottom.toColor());
    }
}

std::string AchievementNotification::notificationText() const {
    return fmt::format("{} {}", _achievementContext.name(), toString(_badgeColor));
}

void AchievementNotification::onClick() {
    PopupManager* popups = PopupManager::instance();
    // Does nothing while the achievements popup is already up, so a tap does not open it again
    // over itself.
    if (popups != nullptr && popups->isPopupOpenAndActive(PopupId::ACHIEVEMENTS)) return;
    AchievementsPopup::open(_locationContext);
}
