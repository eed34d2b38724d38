/*
 * Announces a newly reached badge and closes itself after three seconds. open makes sure a prefab
 * is available, then hands the popup manager a callback that runs init and show. init fills the
 * widgets, sets off the explosion and starts the timer whose callback is close.
 */
#include "locations/AchievementLevelUpPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementBadgeDisplay.h"
#include "locations/AchievementContextExtensions.h"
#include "locations/RankUpExplosion.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"

#include <fmt/format.h>

using velmora::system::PopupId;
using velmora::system::PopupManager;

AchievementLevelUpPopup::AchievementLevelUpPopup(std::string name) : Popup(std::move(name)) {}

void AchievementLevelUpPopup::open(const LocationContext& location, const AchievementContext& achievement) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("achievement level-up not shown: there is no popup manager");
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::ACHIEVEMENT_LEVEL_UP);
    // The built-in prefab is registered only if the popup is configured with this path and the
    // assets hold nothing under it, so an existing asset or a different path is left alone.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    // Both contexts are captured by value, so the callback does not depend on the caller's
    // references still being alive.
    manager->openPopup<AchievementLevelUpPopup>(PopupId::ACHIEVEMENT_LEVEL_UP,
                                                [location, achievement](AchievementLevelUpPopup* popup) {
                                                    popup->init(location, achievement);
                                                    popup->show(true);
                                                });
}

std::string AchievementLevelUpPopup::descriptionFor(const AchievementContext& achievement) {
    return fmt::format("<color=#FFC300><size=+20>{}</size></color>\n{}", achievement.name(),
                       toString(achievement.badgeColor()));
}

void AchievementLevelUpPopup::init(const LocationContext& location, const AchievementContext& achievement) {
    // A countdown left from an earlier init would otherwise close the new showing too early.
    _closeTimer.cancel();
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::ACHIEVEMENT);
    if (badgeDisplay != nullptr)
        badgeDisplay->init(AchievementContextExtensions::getCurrentBadgeSprite(achievement, location));
    if (descriptionText != nullptr) {
        descriptionText->setText(descriptionFor(achievement));
        // These are out-parameters: getRankGradient fills both from the badge colour, and the text
        // takes them as its upper and lower colours.
        Color32 top, bottom;
        AchievementContextExtensions::getRankGradient(achievement.badgeColor(), top, bottom);
        descriptionText->setVerticalGradient(top.toColor(), bottom.toColor());
    }
    if (rankUpExplosion != nullptr) rankUpExplosion->explode();
    _closeTimer = engine::Timer::after(this, kAutoCloseSeconds, [this] { close(); });
}

void AchievementLevelUpPopup::close() {
    // Closing by hand before the three seconds are up must stop the timer, or it would call close
    // a second time.
    _closeTimer.cancel();
    show(false);
    Popup::close();
}

void AchievementLevelUpPopup::onDestroy() {
    // Tweens are cancelled by owner, so those of the explosion need a call with its own pointer.
    engine::Tween::cancel(this);
    if (rankUpExplosion != nullptr) engine::Tween::cancel(rankUpExplosion);
    Popup::onDestroy();
}
