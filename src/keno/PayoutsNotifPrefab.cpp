/*
 * Builds the pay-table notice with every row it can ever show, so that PayoutsNotif::init only
 * fills, moves and hides items. The background, title, rows and return line all hang under one
 * canvas group, which is also handed to the notice. Texts start empty or as placeholders until
 * init sets them.
 */
#include "keno/PayoutsNotif.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoPayoutItem.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<PayoutsNotif> PayoutsNotif::createPrefab() {
    auto notif = std::make_unique<PayoutsNotif>();
    // Full size for 16 rows: 72 + 52 + 46 × 16 = 860. init later resizes the notice and moves the
    // title, rows and return line to match.
    const float height = kTitleBand + kFooterBand + kLineHeight * kLines;
    notif->setSize(kWidth, height);
    auto* group = notif->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    notif->setCanvasGroup(group);
    auto* back = group->addChild<engine::Image>("Background", "art/keno/paytable_panel.svg");
    back->stretchToParent();
    notif->background = back;
    notif->titleText =
        addText(group, "TitleText", "PAYS", {kWidth - 30, kTitleBand - 12}, {0, height / 2 - kTitleBand / 2},
                {.fontSize = 34, .bold = true, .wrap = false, .color = {1, 0.85f, 0.3f, 1}});
    // Columns: matches, coins, chance; a number too wide for its column shrinks to fit.
    for (int i = 0; i < kLines; ++i) {
        auto* item = group->addChild<KenoPayoutItem>("KenoPayoutItem" + std::to_string(i));
        item->setSize(kWidth - 40, kLineHeight);
        // A band's header ("BIG WIN") over the matches and coins, its "chance" in the chance column.
        item->matchText = addText(item, "MatchText", "", {212, kLineHeight}, {-64, 0},
                                  {.fontSize = 30, .bold = true, .wrap = false});
        // Measured from the row's centre, the columns don't overlap: matches span -175 to -105,
        // coins -98 to 42 and chance 48 to 178, in a row 360 wide. The header text above spans
        // -170 to 42, so it ends where the coins do.
        item->matchNumberText = addText(item, "MatchNumberText", "", {70, kLineHeight}, {-140, 0},
                                        {.fontSize = 34, .bold = true, .wrap = true});
        item->valueText = addText(item, "ValueText", "", {140, kLineHeight}, {-28, 0},
                                  {.fontSize = 34, .bold = true, .wrap = true});
        item->chanceText = addText(item, "ChanceText", "", {130, kLineHeight}, {113, 0},
                                   {.fontSize = 26, .wrap = true, .color = {0.75f, 0.85f, 1, 1}});
        item->setActive(false);
        // The order here is the display order, since init fills the items from the front.
        notif->_payoutItems.push_back(item);
    }
    notif->returnText =
        addText(group, "ReturnText", "", {kWidth - 30, kFooterBand - 6}, {0, -height / 2 + kFooterBand / 2},
                {.fontSize = 24, .wrap = true, .color = {0.75f, 0.85f, 1, 1}});
    return notif;
}
