/*
 * Builds the badge collection popup: a title, a vertical scroll area, the text for an empty
 * collection and a close button. The cards are not created here; refresh attaches them to the
 * Cells object, which is handed over as the popup's grid.
 */
#include "goals/TimedChallengeBadgePopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollView.h"
#include "goals/TimedChallengeBadgeDisplayItem.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimedChallengeBadgePopup> TimedChallengeBadgePopup::createPrefab() {
    auto popup = std::make_unique<TimedChallengeBadgePopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    auto* panel = frame.panel;
    addTitle(panel, "My Badges", kPanelWidth, 470);
    auto* scroll = panel->addChild<engine::ScrollView>("BadgeScrollRect");
    // The area is 1800 - 100 = 1700 wide, enough for three cards of 500 with gaps of 40, which
    // take 1580.
    scroll->setSize(kPanelWidth - 100, kPanelHeight - 260);
    scroll->setLocalPosition(0, -40);
    scroll->setHorizontal(false);
    scroll->setVertical(true);
    auto* viewport = scroll->addChild<engine::Image>("Viewport");
    viewport->stretchToParent();
    viewport->setColor(engine::Color::clear());
    auto* content = scroll->addChild<engine::Object>("Grid");
    // Anchor and pivot both sit at the top centre, so a change of height extends the content
    // downwards and leaves its top edge in place.
    content->setAnchors({0.5f, 1}, {0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setSize(kPanelWidth - 100, kPanelHeight - 260);
    scroll->setContent(content);
    auto* cells = content->addChild<engine::Object>("Cells");
    cells->setAnchors({0.5f, 1}, {0.5f, 1});
    // Drops the origin by 380 / 2 + 10 = 200, half a card plus a small margin, because refresh
    // puts the first row at y = 0.
    cells->setLocalPosition(0, -(TimedChallengeBadgeDisplayItem::kHeight / 2 + 10));
    popup->grid = cells;
    popup->scrollRect = scroll;
    popup->emptyText = addText(panel, "EmptyText", "", {kPanelWidth - 300, 300}, {0, 0}, {.fontSize = 54, .bold = true});
    TimedChallengeBadgePopup* raw = popup.get();
    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->close(); });
    popup->closeButton = close;
    return popup;
}

void TimedChallengeBadgePopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
