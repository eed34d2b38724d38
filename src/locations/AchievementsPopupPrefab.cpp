/*
 * Builds the achievements popup in code: a frame with headings, five rows, the bonus line and a
 * close button. Each row has its widgets wired and joins displayItems, which init later matches to
 * achievements by index. Texts that depend on the location start empty. registerPrefab offers the
 * builder under kPrefabPath, where open looks for it.
 */
#include "locations/AchievementsPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementItem.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {
constexpr float kPanelWidth = 1700;
constexpr float kPanelHeight = 1120;
constexpr float kRowHeight = 150;
}  // namespace

std::unique_ptr<AchievementsPopup> AchievementsPopup::createPrefab() {
    auto popup = std::make_unique<AchievementsPopup>();
    AchievementsPopup* raw = popup.get();
    auto* panel = buildPopupFrame(*popup, {.sortingOrder = 200, .width = kPanelWidth, .height = kPanelHeight}).panel;
    raw->titleText = addTitle(panel, "", kPanelWidth, kPanelHeight / 2 - 80, 76);
    raw->subTitleText = addText(panel, "SubTitleText", "ACHIEVEMENTS", {kPanelWidth - 200, 60}, {0, kPanelHeight / 2 - 160},
                                {.fontSize = 40, .bold = true, .wrap = false, .color = {1, 0.86f, 0.3f, 1}});
    // Five rows match the step of five that init uses to find a badge in the sprite sheet.
    for (int k = 0; k < 5; ++k) {
        auto* row = panel->addChild<AchievementItem>("AchievementItem" + std::to_string(k));
        row->setSize(kPanelWidth - 160, kRowHeight);
        // Rows are 164 apart, with centres at 290, 126, -38, -202 and -366. The first reaches up
        // to 365, just below the subtitle's lower edge at 370, and the last down to -441, above
        // the bonus line, which begins at -460. A taller row or wider gap needs these positions
        // worked out again.
        row->setLocalPosition(0, 290 - (kRowHeight + 14) * static_cast<float>(k));
        row->addChild<engine::Image>("Backing", "art/goals/row_blue.svg")->stretchToParent();
        row->achievementIcon = row->addChild<engine::Image>("Icon", "");
        row->achievementIcon->setSize(120, 120);
        // Positions count from the row's centre. The row is 1540 wide, so its left edge is at -770
        // and the icon covers -740 to -620; the name then starts at -590.
        row->achievementIcon->setLocalPosition(-(kPanelWidth - 160) / 2 + 90, 0);
        row->achievementIcon->setPreserveAspect(true);
        row->nameText = addText(row, "NameText", "", {320, 60}, {-(kPanelWidth - 160) / 2 + 340, 0},
                                {.fontSize = 40, .bold = true, .wrap = true});
        row->descriptionText = addText(row, "DescriptionText", "", {680, 130}, {200, 0}, {.fontSize = 32});
        // descriptionFor returns bold and colour tags, which only rich text renders.
        row->descriptionText->setRichText(true);
        row->totalText = addText(row, "TotalText", "", {220, 60}, {(kPanelWidth - 160) / 2 - 130, 0},
                                 {.fontSize = 40, .bold = true, .wrap = false, .color = {1, 0.86f, 0.3f, 1}});
        // The order of insertion matters, because row k shows achievement k.
        raw->displayItems.push_back(row);
    }
    raw->totalRewardText = addText(panel, "TotalRewardText", "", {kPanelWidth - 200, 60}, {0, -kPanelHeight / 2 + 70},
                                   {.fontSize = 38, .bold = true, .wrap = false});
    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    // The button belongs to the popup it closes, so the plain pointer lasts as long as the button
    // does.
    close->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void AchievementsPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
