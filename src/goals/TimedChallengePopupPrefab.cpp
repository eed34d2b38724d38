/*
 * Builds the timed challenges popup as a widget tree and registers that builder under kPrefabPath.
 * createPrefab hangs the title, card scroller, empty-state panel, dot row and buttons under one
 * panel, and stores pointers to them in the popup's fields for its other code to fill. The
 * empty-state and badge-count texts start blank because their content depends on the player's
 * state.
 */
#include "goals/TimedChallengePopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollView.h"
#include "goals/TimedChallengeDisplayItem.h"
#include "ui/PrefabBuilders.h"
#include "ui/ScrollRectSnap.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimedChallengePopup> TimedChallengePopup::createPrefab() {
    auto popup = std::make_unique<TimedChallengePopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    auto* panel = frame.panel;
    popup->titleText = addTitle(panel, "Timed Challenges", kPanelWidth, 470);

    auto* scroll = panel->addChild<engine::ScrollView>("CardScrollRect");
    // The 20 extra units leave 10 above and 10 below the card row, which is anchored at mid
    // height.
    scroll->setSize(kPageWidth, TimedChallengeDisplayItem::kHeight + 20);
    scroll->setLocalPosition(0, 20);
    scroll->setHorizontal(true);
    scroll->setVertical(false);
    auto* viewport = scroll->addChild<engine::Image>("Viewport");
    viewport->stretchToParent();
    viewport->setColor(engine::Color::clear());
    auto* row = scroll->addChild<engine::Object>("CardRow");
    // Anchor and pivot both sit on the left edge, so widening the row for more pages extends it to
    // the right and leaves page one in place.
    row->setAnchors({0, 0.5f}, {0, 0.5f});
    row->setPivot({0, 0.5f});
    row->setSize(kPageWidth, TimedChallengeDisplayItem::kHeight);
    scroll->setContent(row);
    // Cards sit centred in pages one panel wide.
    auto* pages = row->addChild<engine::Object>("Pages");
    pages->setAnchors({0, 0.5f}, {0, 0.5f});
    // Half a page in from the row's left edge: a card at x = 0 is centred on the first page, one
    // at x = kPageWidth on the second.
    pages->setLocalPosition(kPageWidth / 2, 0);
    popup->cardRow = pages;
    popup->scrollRect = scroll;
    auto* snap = scroll->addChild<ScrollRectSnap>("Snap");
    snap->scrollRect = scroll;
    popup->snap = snap;

    auto* empty = panel->addChild<engine::Object>("EmptyPanel");
    empty->setSize(kPanelWidth - 200, 400);
    popup->emptyText = addText(empty, "EmptyText", "", {kPanelWidth - 300, 300}, {0, 0}, {.fontSize = 58, .bold = true});
    // Starts hidden, so the panel stays out of sight until something activates it.
    empty->setActive(false);
    popup->emptyPanel = empty;

    auto* dots = panel->addChild<engine::Object>("Dots");
    dots->setLocalPosition(0, -385);
    popup->dotRow = dots;

    popup->badgeCountText = addText(panel, "BadgeCountText", "", {1100, 70}, {-260, -470},
                                    {.fontSize = 42, .bold = true, .wrap = false, .color = {1.0f, 0.84f, 0.3f, 1}});
    // The click handlers capture a plain pointer: returning the unique_ptr hands over ownership
    // but leaves the popup at the same address.
    TimedChallengePopup* raw = popup.get();
    popup->badgeButton = addTitledButton(panel, "BadgeButton", kGreenButtonArt, "My Badges", {420, 120}, {560, -470}, 50);
    popup->badgeButton->ClickedEvent.add([raw] { raw->onBadgeClick(); });
    popup->closeButton = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    popup->closeButton->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void TimedChallengePopup::registerPrefab() {
    // Registers a builder function rather than a finished popup, so each call of it makes a new
    // one.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
