/*
 * Builds the widget tree of the challenge card in code and stores pointers to its parts in the
 * item, for binding to fill in later. The card has two alternating groups: the in-progress panel,
 * and the completion text with the collect button, which starts hidden. Click handlers are
 * attached at the end, once the buttons exist.
 */
#include "goals/TimedChallengeDisplayItem.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr engine::Color kGold{1.0f, 0.84f, 0.3f, 1};
constexpr engine::Color kSoft{0.82f, 0.86f, 1.0f, 1};
// The text column right of the badge.
constexpr float kColumnX = 180;
// Taken as a centre, x 180 with width 1040 spans -340 to 700, which stays inside the card's half
// width of 780.
constexpr float kColumnWidth = 1040;

}  // namespace

std::unique_ptr<TimedChallengeDisplayItem> TimedChallengeDisplayItem::createPrefab() {
    auto item = std::make_unique<TimedChallengeDisplayItem>();
    item->setSize(kWidth, kHeight);
    auto* card = item->addChild<engine::Image>("Card", "art/challenges/card.svg");
    card->stretchToParent();
    // Decorative images are taken out of hit testing so that they do not catch taps meant for the
    // buttons.
    card->setRaycastTarget(false);

    auto* frame = card->addChild<engine::Image>("BadgeFrame", "art/challenges/badge_frame.svg");
    frame->setSize(380, 380);
    frame->setLocalPosition(-520, 110);
    frame->setRaycastTarget(false);
    auto* badge = frame->addChild<engine::Image>("Badge", "art/challenges/badge_placeholder.svg");
    badge->setSize(300, 300);
    badge->setRaycastTarget(false);
    item->badgeImage = badge;
    auto* spinner = frame->addChild<engine::Image>("Loading", "art/ui/loading_spinner.svg");
    spinner->setSize(120, 120);
    spinner->setRaycastTarget(false);
    // The spinner stays hidden until a binding starts to load a badge picture.
    spinner->setActive(false);
    item->loadingIndicator = spinner;

    // The ranks sit at x -650, -520 and -390, centred under the badge frame at -520. The order of
    // this list matters: binding treats index k as badge level k and sets its sprite, colour and
    // scale.
    for (int k = 0; k < 3; ++k) {
        auto* rank = card->addChild<engine::Image>("Rank" + std::to_string(k + 1));
        rank->setSize(120, 120);
        rank->setLocalPosition(-650 + 130.0f * k, -210);
        rank->setPreserveAspect(true);
        rank->setRaycastTarget(false);
        item->rankImages.push_back(rank);
    }

    item->nameText = addText(card, "NameText", "", {kColumnWidth, 90}, {kColumnX, 270},
                             {.fontSize = 66, .bold = true, .wrap = false});
    item->goalText = addText(card, "GoalText", "", {kColumnWidth, 70}, {kColumnX, 185}, {.fontSize = 50, .color = kSoft});
    item->rewardText = addText(card, "RewardText", "", {kColumnWidth, 80}, {kColumnX, 100},
                               {.fontSize = 62, .bold = true, .wrap = false, .color = kGold});
    item->secondRewardText = addText(card, "SecondRewardText", "", {kColumnWidth, 56}, {kColumnX, 35},
                                     {.fontSize = 42, .bold = true, .wrap = false});

    // The panel has the card's own size, so its children are laid out with the same column values
    // as the card's texts. Everything placed in it disappears with one call when a badge waits to
    // be collected.
    auto* progress = card->addChild<engine::Object>("InProgress");
    progress->setSize(kWidth, kHeight);
    item->inProgressPanel = progress;
    item->locationText = addText(progress, "LocationText", "", {700, 56}, {kColumnX - 120, -50},
                                 {.fontSize = 40, .wrap = false});
    auto* info = addIconButton(progress, "InfoButton", "art/challenges/info_button.svg", {64, 64}, {kColumnX + 270, -50});
    item->infoButton = info;
    auto* bubble = progress->addChild<engine::Image>("InfoBubble", "art/challenges/bubble.svg");
    bubble->setSize(620, 200);
    bubble->setLocalPosition(kColumnX - 120, 90);
    // The bubble sits above the location line and holds the full target text, which that line may
    // show shortened. It starts hidden and the info button toggles it.
    item->infoBubble = bubble;
    item->infoBubbleText = addText(bubble, "Text", "", {560, 140}, {0, 12}, {.fontSize = 34, .color = {0.1f, 0.1f, 0.2f, 1}});
    bubble->setActive(false);
    item->goButton = addTitledButton(progress, "GoButton", kGreenButtonArt, "Play Now!", {320, 110}, {kColumnX + 470, -50}, 44);
    item->minBetText = addText(progress, "MinBetText", "", {700, 56}, {kColumnX - 120, -120}, {.fontSize = 40, .color = kSoft});
    const ProgressBar bar = addProgressBar(progress, "ProgressBar", "art/challenges/bar_spin.svg", {920, 64}, {kColumnX, -205}, 38);
    // The helper returns the bar in three parts; progress refreshes touch only the fill and the
    // text.
    item->progressBar = bar.root;
    item->progressFill = bar.fill;
    item->progressText = bar.text;
    // Clock and text share one parent so that a challenge without an end date can hide both
    // together.
    auto* time = progress->addChild<engine::Object>("TimePanel");
    time->setSize(500, 64);
    time->setLocalPosition(kColumnX, -290);
    auto* clock = time->addChild<engine::Image>("Clock", "art/challenges/clock.svg");
    clock->setSize(56, 56);
    clock->setLocalPosition(-150, 0);
    clock->setRaycastTarget(false);
    item->timeText = addText(time, "TimeText", "", {300, 60}, {20, 0}, {.fontSize = 44, .bold = true, .wrap = false});
    item->timePanel = time;

    // The completion text and the collect button hang on the card itself, not on the in-progress
    // panel, so they can show while that panel is hidden.
    item->completeText = addText(card, "CompleteText", "", {kColumnWidth, 90}, {kColumnX, -110},
                                 {.fontSize = 70, .bold = true, .wrap = false, .color = kGold});
    item->completeText->setActive(false);
    item->collectButton = addTitledButton(card, "CollectButton", kGreenButtonArt, "Collect", {440, 130}, {kColumnX, -240}, 58);
    item->collectButton->setActive(false);

    // The handlers hold a plain pointer because the buttons are descendants of the item they call.
    // The pointer stays valid when the unique_ptr is moved to the caller.
    TimedChallengeDisplayItem* raw = item.get();
    item->goButton->ClickedEvent.add([raw] { raw->onGoClick(); });
    item->collectButton->ClickedEvent.add([raw] { raw->onCollectClick(); });
    info->ClickedEvent.add([raw] { raw->onInfoClick(); });
    return item;
}

void TimedChallengeDisplayItem::registerPrefab() {
    // Registers the builder function itself, under the path by which the card is asked for, rather
    // than a finished card.
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
