/*
 * Builds the badge notice's layout on the panel button from buildPanel and stores the widgets that
 * change in the notice's fields. Those start without content, and bindUI fills them when the
 * notice is shown.
 */
#include "hud/AchievementNotification.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

std::unique_ptr<AchievementNotification> AchievementNotification::createPrefab() {
    auto notice = std::make_unique<AchievementNotification>();
    engine::Button* rect = buildPanel(*notice, "art/notifications/achievement_panel.svg");

    auto* badge = rect->addChild<engine::Image>("AchievementBadge");
    badge->setSize(160, 160);
    badge->setLocalPosition(-208, 0);
    // The badge lies on top of the panel button, so it ignores touches and lets a tap there reach
    // the button.
    badge->setRaycastTarget(false);
    notice->_achievementBadge = badge;

    // No pointer is kept because this heading is the same for every badge.
    prefab::addText(rect, "HeaderText", "NEW BADGE!", {420, 50}, {100, 62},
                    {.fontSize = 34, .bold = true, .wrap = false, .color = {1.0f, 0.85f, 0.3f, 1}});
    notice->_achievementText =
        prefab::addText(rect, "AchievementText", "", {420, 56}, {100, 6}, {.fontSize = 34, .wrap = false});
    notice->_rankText = prefab::addText(rect, "RankText", "", {420, 64}, {100, -56},
                                        {.fontSize = 52, .bold = true, .wrap = false});
    return notice;
}
