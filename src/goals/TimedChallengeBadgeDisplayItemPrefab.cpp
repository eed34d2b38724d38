/*
 * Builds the card of one badge as an object tree: a backdrop stretched over the item, carrying the
 * picture, ranks, name, date and progress bar. Texts start blank and ranks start without art; bind
 * fills them through the pointers stored here.
 */
#include "goals/TimedChallengeBadgeDisplayItem.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimedChallengeBadgeDisplayItem> TimedChallengeBadgeDisplayItem::createPrefab() {
    auto item = std::make_unique<TimedChallengeBadgeDisplayItem>();
    item->setSize(kWidth, kHeight);
    auto* card = item->addChild<engine::Image>("Card", "art/challenges/card.svg");
    card->stretchToParent();
    card->setRaycastTarget(false);
    // The ranks and texts hang on the card, outside this group, so the half transparency bind
    // gives to an incomplete badge affects the frame and picture alone.
    auto* group = card->addChild<engine::CanvasGroup>("BadgeGroup");
    group->setSize(200, 200);
    group->setLocalPosition(0, 70);
    item->badgeGroup = group;
    auto* frame = group->addChild<engine::Image>("BadgeFrame", "art/challenges/badge_frame.svg");
    frame->stretchToParent();
    frame->setRaycastTarget(false);
    auto* badge = frame->addChild<engine::Image>("Badge", "art/challenges/badge_placeholder.svg");
    badge->setSize(160, 160);
    badge->setRaycastTarget(false);
    item->badgeImage = badge;
    for (int k = 0; k < 3; ++k) {
        auto* rank = card->addChild<engine::Image>("Rank" + std::to_string(k + 1));
        rank->setSize(64, 64);
        // The ranks form a column at the left, going down from y = 150 to 80 and 10 for k = 0, 1
        // and 2.
        rank->setLocalPosition(-190 + 0.0f, 150 - 70.0f * k);
        rank->setPreserveAspect(true);
        rank->setRaycastTarget(false);
        item->rankImages.push_back(rank);
    }
    item->nameText = addText(card, "NameText", "", {kWidth - 40, 50}, {0, -65}, {.fontSize = 36, .bold = true, .wrap = false});
    item->dateText = addText(card, "DateText", "", {kWidth - 40, 50}, {0, -130},
                             {.fontSize = 34, .wrap = false, .color = {1.0f, 0.84f, 0.3f, 1}});
    // Shares the date's position (0, -130), which works because bind shows at most one of the two.
    const ProgressBar bar = addProgressBar(card, "ProgressBar", "art/challenges/bar_spin.svg", {400, 48}, {0, -130}, 30);
    item->progressBar = bar.root;
    item->progressFill = bar.fill;
    item->progressText = bar.text;
    return item;
}
