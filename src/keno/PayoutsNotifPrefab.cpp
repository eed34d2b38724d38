#include "keno/PayoutsNotif.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoPayoutItem.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<PayoutsNotif> PayoutsNotif::createPrefab() {
    auto notif = std::make_unique<PayoutsNotif>();
    const float height = 120 + kLineHeight * kLines + 70;
    notif->setSize(kWidth, height);
    auto* group = notif->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    notif->setCanvasGroup(group);
    auto* back = group->addChild<engine::Image>("Background", "art/keno/paytable_panel.svg");
    back->stretchToParent();
    notif->background = back;
    notif->titleText = addText(group, "TitleText", "PAYS", {kWidth - 40, 60}, {0, height / 2 - 50},
                               {.fontSize = 40, .bold = true, .wrap = false, .color = {1, 0.85f, 0.3f, 1}});
    for (int i = 0; i < kLines; ++i) {
        auto* item = group->addChild<KenoPayoutItem>("KenoPayoutItem" + std::to_string(i));
        item->setSize(kWidth - 40, kLineHeight);
        item->matchText = addText(item, "MatchText", "", {kWidth - 80, kLineHeight}, {0, 0},
                                  {.fontSize = 32, .bold = true, .wrap = false});
        item->matchNumberText = addText(item, "MatchNumberText", "", {100, kLineHeight}, {-kWidth / 2 + 90, 0},
                                        {.fontSize = 34, .bold = true, .wrap = false});
        item->valueText = addText(item, "ValueText", "", {220, kLineHeight}, {-40, 0},
                                  {.fontSize = 34, .bold = true, .wrap = false});
        item->chanceText = addText(item, "ChanceText", "", {200, kLineHeight}, {kWidth / 2 - 130, 0},
                                   {.fontSize = 28, .wrap = false, .color = {0.75f, 0.85f, 1, 1}});
        item->setActive(false);
        notif->_payoutItems.push_back(item);
    }
    notif->returnText = addText(group, "ReturnText", "", {kWidth - 40, 50}, {0, -height / 2 + 44},
                                {.fontSize = 28, .wrap = false, .color = {0.75f, 0.85f, 1, 1}});
    return notif;
}
