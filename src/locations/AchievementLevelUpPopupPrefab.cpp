/*
 * Builds the level-up popup in code and registers that builder under kPrefabPath. createPrefab
 * hangs the title, explosion, badge, description and close button on one panel and keeps plain
 * pointers to the parts that init fills later.
 */
#include "locations/AchievementLevelUpPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementBadgeDisplay.h"
#include "locations/RankUpExplosion.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {
constexpr float kPanelWidth = 1100;
constexpr float kPanelHeight = 820;
constexpr float kBadgeSize = 320;
}  // namespace

std::unique_ptr<AchievementLevelUpPopup> AchievementLevelUpPopup::createPrefab() {
    auto popup = std::make_unique<AchievementLevelUpPopup>();
    AchievementLevelUpPopup* raw = popup.get();
    auto* panel =
        buildPopupFrame(*popup, {.sortingOrder = 300, .width = kPanelWidth, .height = kPanelHeight}).panel;
    addTitle(panel, "NEW BADGE!", kPanelWidth, kPanelHeight / 2 - 90, 84, {1.0f, 0.84f, 0.25f, 1});

    // The explosion gets twice the badge size, 640 against 320, and the same position, so the
    // burst can spread beyond the picture.
    raw->rankUpExplosion = panel->attach(RankUpExplosion::createPrefab(kBadgeSize * 2, ""));
    raw->rankUpExplosion->setLocalPosition(0, 60);
    raw->badgeDisplay = panel->attach(AchievementBadgeDisplay::createPrefab(kBadgeSize));
    raw->badgeDisplay->setLocalPosition(0, 60);

    raw->descriptionText = addText(panel, "DescriptionText", "", {kPanelWidth - 160, 200}, {0, -250},
                                   {.fontSize = 60, .bold = true, .wrap = true});
    // descriptionFor wraps the name in colour and size tags, which would show as plain text
    // without this.
    raw->descriptionText->setRichText(true);

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    // Returning the unique_ptr moves ownership but not the object, so raw stays valid for as long
    // as the popup lives.
    close->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void AchievementLevelUpPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
