/*
 * Builds the daily goals screen as a tree of engine objects: frame, title and timer, the meter
 * with its tier buttons, filter tabs, the scrolling list, the page control and some parts that
 * start hidden. createPrefab stores pointers to these parts in the popup's layout fields and wires
 * the buttons to popup, tab and row methods, so decisions are made there and not here. Rows are
 * not made with the screen: createItem stays behind in the popup and makes one row per call
 * through buildRow. Positions are measured from the parent's middle, except in the list column,
 * whose rows and empty cells hang from its top.
 */
#include "goals/DailyGoalsPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollView.h"
#include "goals/DailyGoalItem.h"
#include "goals/DailyGoalScrollRectSnap.h"
#include "goals/DailyGoalTab.h"
#include "goals/DailyGoalsMeter.h"
#include "goals/DailyGoalsMeterReward.h"
#include "ui/PrefabBuilders.h"

#include <fmt/format.h>

using namespace velmora::system::prefab;

namespace {

constexpr float kPanelWidth = 2000;
constexpr float kPanelHeight = 1160;
constexpr float kRowWidth = 1420;
constexpr float kRowHeight = 200;
// A row's columns (centres, from the row's middle; the row spans ±710).
constexpr float kNumberX = -648;
// Spans −698 to −598, which leaves 8 before the description's left edge at −590.
constexpr float kNumberWidth = 100;
constexpr float kDescriptionWidth = 680;
// The left edge is fixed at −590 and the centre follows from the width: −590 + 340 = −250, so the
// text ends at 90, 10 short of the info button's edge. A wider description needs the columns to
// its right moved as well.
constexpr float kDescriptionX = -590 + kDescriptionWidth / 2;
constexpr float kInfoX = 132;
constexpr float kStateWidth = 270;
constexpr float kStateX = 312;
// At 230 wide the button covers 463 to 693: 16 clear of the state backing, which ends at 447, and
// 17 inside the row's edge.
constexpr float kButtonX = 578;
constexpr float kListX = -30;
// Rows 200 tall with a 20 gap; the top page's rows sit at 150, −70 and −290.
constexpr float kRowStep = 220;
// Centre of the 660-tall window, which therefore runs from 260 down to −400; its first row has its
// middle at 260 − 110 = 150.
constexpr float kListCentreY = -70;
constexpr float kMeterY = 330;
constexpr float kMeterLeft = -560;
// Distance between neighbouring steps: the first marker is at −560 and the fifteenth at −560 + 14
// × 76 = 504.
constexpr float kMeterStep = 76;

// Size comes before position and both are Vec2, so swapped arguments still compile.
engine::Image* addImage(engine::Object* parent, const std::string& name, const std::string& art, engine::Vec2 size,
                        engine::Vec2 position) {
    auto* image = parent->addChild<engine::Image>(name, art);
    image->setSize(size.x, size.y);
    image->setLocalPosition(position.x, position.y);
    return image;
}

// Makes one row that is not yet bound to a goal; the pointers stored in it are its handles to its
// own parts. The index goes only into the object's name and says nothing about the goal's slot or
// the row's place.
DailyGoalItem* buildRow(engine::Object* list, DailyGoalsPopup& popup, int index) {
    auto* row = list->addChild<DailyGoalItem>(fmt::format("DailyGoalItem{}", index));
    // Anchored to the top centre of the column, so a row's offset counts from the top and stays
    // right when the column's height changes.
    row->setAnchors({0.5f, 1}, {0.5f, 1});
    row->setSize(kRowWidth, kRowHeight);
    row->setLocalPosition(0, 0);
    row->mainBacking = addImage(row, "MainBacking", DailyGoalItem::kBlueBacking, {kRowWidth, kRowHeight}, {0, 0});
    // Left to right, none reaching into the next: number, description over its bar, info, state, button.
    row->numberText = addText(row, "NumberText", "1 ", {kNumberWidth, 90}, {kNumberX, 0},
                              {.fontSize = 58, .bold = true, .wrap = false});
    row->descriptionText = addText(row, "DescriptionText", "", {kDescriptionWidth, 96}, {kDescriptionX, 36},
                                   {.fontSize = 40, .bold = true});
    row->descriptionText->setRichText(true);
    row->descriptionText->setAlignment(engine::Alignment::MIDDLE_LEFT);
    addImage(row, "ProgressBack", "art/goals/progress_back.svg", {kDescriptionWidth, 40},
             {kDescriptionX, -46});
    // 8 smaller than the bar behind it in both directions, which leaves a rim of 4 all round.
    // Progress is shown through the fill amount, so the size stays as set here.
    row->progressFill = addImage(row, "ProgressFill", "art/goals/progress_fill.svg",
                                 {kDescriptionWidth - 8, 32}, {kDescriptionX, -46});
    row->progressFill->setFillMethod(engine::Image::FillMethod::HORIZONTAL);
    row->progressFill->setFillAmount(0);
    row->stateBacking =
        addImage(row, "StateBacking", DailyGoalItem::kStateOrange, {kStateWidth, 100}, {kStateX, 0});
    // Two lines of this size fit the backing, so "Ready to turn in!" wraps inside it.
    row->stateText = addText(row, "StateText", "", {kStateWidth - 24, 92}, {kStateX, 0},
                             {.fontSize = 34, .bold = true, .wrap = true});
    row->infoButton = addIconButton(row, "InfoButton", "art/goals/info.svg", {64, 64}, {kInfoX, 0});
    row->infoButton->ClickedEvent.add([row] { row->onInfoClick(); });

    row->actionButton =
        addIconButton(row, "ActionButton", DailyGoalItem::kButtonBlue, {230, 150}, {kButtonX, 0});
    row->buttonBacking = row->actionButton->findChild<engine::Image>("Background");
    // Gives buttonBacking an image even when the icon button has no child called Background. It is
    // added before the icon and the texts, which come later among the button's children.
    if (row->buttonBacking == nullptr) row->buttonBacking = addImage(row->actionButton, "Backing", DailyGoalItem::kButtonBlue, {230, 150}, {0, 0});
    row->actionIcon = addImage(row->actionButton, "Icon", "art/goals/go_play.svg", {110, 110}, {0, 4});
    row->actionIcon->setPreserveAspect(true);
    row->actionText = addText(row->actionButton, "ActionText", "GO!", {200, 100}, {0, 4}, {.fontSize = 52, .bold = true, .wrap = false});
    // Covers the same place as the GO! text. With an object of its own, the turn-in caption can be
    // switched as one unit.
    row->turnInPanel = row->actionButton->addChild<engine::Object>("TurnInPanel");
    row->turnInPanel->setSize(230, 150);
    addText(row->turnInPanel, "TurnInText", "TURN IN", {210, 100}, {0, 4}, {.fontSize = 44, .bold = true, .wrap = false});
    row->actionButton->ClickedEvent.add([row] { row->onClick(); });
    // Shares kButtonX with the action button, so it starts hidden; with both active they would
    // overlap.
    row->checkmark = addImage(row, "Checkmark", "art/goals/check.svg", {130, 130}, {kButtonX, 0});
    row->checkmark->setActive(false);
    (void)popup;
    return row;
}

}  // namespace

std::unique_ptr<DailyGoalsPopup> DailyGoalsPopup::createPrefab() {
    auto popup = std::make_unique<DailyGoalsPopup>();
    // The handlers below outlive this function and keep this plain pointer. Returning the
    // unique_ptr moves only the ownership; the popup stays at the same address.
    DailyGoalsPopup* raw = popup.get();
    auto* panel = buildPopupFrame(*popup, {.sortingOrder = 200, .width = kPanelWidth, .height = kPanelHeight}).panel;

    addTitle(panel, "DAILY GOALS", kPanelWidth, kPanelHeight / 2 - 80, 84);
    raw->timerText = addText(panel, "TimerText", "New goals in: 0:00:00", {560, 70}, {kPanelWidth / 2 - 380, kPanelHeight / 2 - 80},
                             {.fontSize = 40, .bold = true, .wrap = false, .color = {1, 0.86f, 0.3f, 1}});

    // The meter: fifteen steps, a tier button at 5, 10 and 15.
    auto* meter = panel->addChild<DailyGoalsMeter>("DailyGoalsMeter");
    meter->setSize(kMeterStep * 16, 120);
    // Centred on the eighth marker, −560 + 7 × 76 = −28. At 1200 wide the bar reaches 68 past the
    // centres of the first and last markers.
    addImage(meter, "MeterBar", "art/goals/meter_bar.svg", {kMeterStep * 15 + 60, 56}, {kMeterLeft + kMeterStep * 7, kMeterY});
    for (int i = 0; i < DailyGoalsMeter::STEPS; ++i) {
        auto* marker = addImage(meter, fmt::format("Marker{}", i + 1), "art/goals/meter_marker.svg", {44, 44},
                                {kMeterLeft + kMeterStep * i, kMeterY});
        marker->setActive(false);
        // Pushed in step order, so markers[i] belongs to step i + 1.
        meter->markers.push_back(marker);
    }
    meter->rays = addImage(meter, "Rays", "art/goals/meter_rays.svg", {160, 160}, {kMeterLeft, kMeterY});
    meter->rays->setActive(false);
    meter->burst = addImage(meter, "Burst", "art/goals/meter_burst.svg", {110, 110}, {kMeterLeft, kMeterY});
    meter->burst->setActive(false);
    meter->movingMarker = addImage(meter, "MovingMarker", "art/goals/meter_ball.svg", {70, 70}, {kMeterLeft, kMeterY});
    meter->movingMarker->setActive(false);
    raw->dailyGoalsMeter = meter;
    const char* tierArt[3] = {"art/goals/tier_gift.svg", "art/goals/tier_gift_big.svg", "art/goals/tier_wheel.svg"};
    for (int k = 0; k < 3; ++k) {
        // Step 5(k + 1) has marker index one less, which gives x = −256, 124 and 504. The reward
        // is a child of the panel and the marker a child of the meter, so they line up only while
        // neither parent is moved.
        const float x = kMeterLeft + kMeterStep * (5 * (k + 1) - 1);
        auto* reward = panel->addChild<DailyGoalsMeterReward>(fmt::format("MeterReward{}", k + 1));
        reward->tier = k + 1;
        reward->glow = addImage(reward, "Glow", "art/goals/meter_rays.svg", {200, 200}, {x, kMeterY + 70});
        reward->button = addIconButton(reward, "Button", tierArt[k], {130, 130}, {x, kMeterY + 70});
        reward->icon = reward->button->findChild<engine::Image>("Background");
        reward->check = addImage(reward, "Check", "art/goals/check.svg", {70, 70}, {x + 44, kMeterY + 40});
        reward->extraText = addText(reward, "ExtraText", "CLAIM!", {200, 50}, {x, kMeterY - 50},
                                    {.fontSize = 34, .bold = true, .wrap = false, .color = {1, 0.9f, 0.2f, 1}});
        // The handler gets the tier counted from 1, whereas meterRewards and tierStatus count from
        // 0.
        reward->button->ClickedEvent.add([raw, tier = k + 1] { raw->onMeterRewardClicked(tier); });
        reward->setStatus(DailyGoalsMeterReward::RewardStatus::INACTIVE);
        raw->meterRewards[static_cast<std::size_t>(k)] = reward;
    }

    // Filter tabs down the left side.
    struct TabText {
        const char* text;
        FilterType filter;
    } tabTexts[] = {{"TO DO", FilterType::INCOMPLETE}, {"DONE", FilterType::COMPLETE}, {"ALL", FilterType::NONE}};
    for (int i = 0; i < 3; ++i) {
        auto* tab = panel->addChild<DailyGoalTab>(fmt::format("Tab{}", i));
        // Kept in the tab because the order down the side is not the enum's: the first tab is
        // INCOMPLETE (1) and the last NONE (0).
        tab->filterType = tabTexts[i].filter;
        tab->popup = raw;
        engine::Label* caption = nullptr;
        engine::Button* button = addTitledButton(tab, "Button", "art/goals/tab.svg", tabTexts[i].text, {230, 130},
                                                 {-kPanelWidth / 2 + 160, 150 - 190.0f * i}, 40, &caption);
        tab->background = button->findChild<engine::Image>("Background");
        button->ClickedEvent.add([tab] { tab->onClick(); });
        raw->tabs.push_back(tab);
    }

    // A window three rows tall onto the column of rows; dragging it turns the pages.
    auto* scroll = panel->addChild<engine::ScrollView>("GoalScrollRect");
    // 3 × 220 = 660, exactly one page, so a column resting at a multiple of 660 shows no cut row.
    scroll->setSize(kRowWidth + 40, kRowStep * DailyGoalsPopup::ITEMS_PER_PAGE);
    scroll->setLocalPosition(kListX, kListCentreY);
    scroll->setHorizontal(false);
    scroll->setVertical(true);
    // Clamped movement stops the column at its ends, and without inertia it rests where the drag
    // leaves it.
    scroll->setMovementType(engine::ScrollView::MovementType::CLAMPED);
    scroll->setInertia(false);
    auto* viewport = scroll->addChild<engine::RectMask>("Viewport");
    viewport->stretchToParent();
    // Drags that start between rows still reach the view.
    viewport->addChild<engine::Image>("DragArea", "art/ui/alpha_zero.svg")->stretchToParent();
    auto* content = viewport->addChild<engine::Object>("Content");
    // Anchor and pivot are both at the top, so a taller column grows downwards and leaves the
    // first page in place.
    content->setAnchors({0.5f, 1}, {0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setSize(kRowWidth, kRowStep * DailyGoalsPopup::ITEMS_PER_PAGE);
    scroll->setContent(content);
    raw->scrollRect = scroll;
    raw->rowStep = kRowStep;
    raw->listRoot = content;
    // Two cells are enough, as the last page lacks two rows at most. Seven goals make three pages
    // with nine places, and fillerCells(7) is 2.
    for (int i = 0; i < 2; ++i) {
        engine::Image* cell = addImage(raw->listRoot, fmt::format("EmptySpace{}", i + 1), "art/goals/row_empty.svg",
                                       {kRowWidth, kRowHeight}, {0, 0});
        cell->setAnchors({0.5f, 1}, {0.5f, 1});
        cell->setActive(false);
        raw->emptySpaces[static_cast<std::size_t>(i)] = cell;
    }
    // The counter is static, so the factories of all popups share it and it runs on when the
    // screen is built again; a popup's row names need not start at 0.
    raw->createItem = [list = raw->listRoot](DailyGoalsPopup& owner) {
        static int made = 0;
        return buildRow(list, owner, made++);
    };

    // Page control on the right.
    raw->navigation = panel->addChild<engine::Object>("Navigation");
    raw->navigation->stretchToParent();
    raw->snap = raw->navigation->addChild<DailyGoalScrollRectSnap>("DailyGoalScrollRectSnap");
    raw->snap->setScrollRect(scroll);
    raw->upButton = addIconButton(raw->navigation, "UpButton", "art/goals/arrow_up.svg", {120, 120}, {kPanelWidth / 2 - 150, 170});
    raw->upButton->ClickedEvent.add([raw] { raw->incrementPage(1); });
    raw->downButton = addIconButton(raw->navigation, "DownButton", "art/goals/arrow_down.svg", {120, 120}, {kPanelWidth / 2 - 150, -310});
    raw->downButton->ClickedEvent.add([raw] { raw->incrementPage(-1); });
    // Twenty goals give pageCount(20) = 22 / 3 = 7 dots. From y = 95 down to −235 and 30 tall,
    // they exactly fill the space between the arrows, 110 to −250.
    for (int i = 0; i < 7; ++i) {
        auto* dot = addImage(raw->navigation, fmt::format("PageIndicator{}", i), "art/goals/page_dot.svg", {30, 30},
                             {kPanelWidth / 2 - 150, 95 - 55.0f * i});
        dot->setActive(false);
        raw->paginationIndicators.push_back(dot);
    }

    raw->completePanel = panel->addChild<engine::Object>("CompletePanel");
    raw->completePanel->stretchToParent();
    addImage(raw->completePanel, "Trophy", "art/lobby/trophy.svg", {260, 260}, {0, 60});
    addText(raw->completePanel, "CompleteText", "Every goal done and every reward claimed!\nNew goals arrive at midnight.",
            {1200, 160}, {0, -160}, {.fontSize = 50, .bold = true});
    raw->completePanel->setActive(false);

    auto* video = addTitledButton(panel, "VideoButton", "art/goals/button_video.svg", "NEW GOALS", {420, 120},
                                  {-kPanelWidth / 2 + 290, -kPanelHeight / 2 + 90}, 42);
    video->ClickedEvent.add([raw] { raw->onClickVideoButton(); });

    auto* bubble = addImage(panel, "HelpBubble", "art/goals/bubble.svg", {1100, 120}, {kListX, -kPanelHeight / 2 + 90});
    raw->helpBubble = addText(bubble, "HelpText", "", {1040, 100}, {0, 0}, {.fontSize = 34, .color = {0.1f, 0.15f, 0.3f, 1}});
    // The backing is what gets hidden, while helpBubble points at the label inside it; showing the
    // help means activating the label's parent.
    bubble->setActive(false);

    auto* close = addCloseButton(panel, {kPanelWidth, kPanelHeight});
    // Goes through onDismissPopup and not straight to close(), so that finished goals are turned
    // in before the screen goes.
    close->ClickedEvent.add([raw] { raw->onDismissPopup(); });
    raw->closeButton = close;
    return popup;
}

// Registers the builder and not a finished screen: each call of the factory makes a new tree with
// its own parts and handlers.
void DailyGoalsPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
