/*
 * Checks how pointer input finds its way to widgets. A raycast picks the topmost graphic, decided
 * by canvas order, hierarchy, groups and clipping; the event then climbs from that graphic through
 * its parents to the first object that handles its kind. The tests build small widget trees on the
 * fixture's world and canvas, feed them presses, moves and releases, and compare click counters,
 * logs or visual states. Positions given to a child are relative to its parent, so nested ones
 * have to be added up to find the point to tap.
 */
#include "WidgetsTestFixture.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using widgets_test::UiTest;

namespace {

// Records the pointer events it receives; optionally a drag handler too.
class Recorder : public Object, public PointerHandler {
public:
    explicit Recorder(bool drags = false) : Object("Recorder"), _drags(drags) {}
    std::vector<std::string> log;

    // Without the flag the recorder declines the three drag kinds, so a search for a drag handler
    // passes over it, while it still takes the other pointer events.
    bool handlesPointer(PointerEventKind kind) const override {
        switch (kind) {
            case PointerEventKind::BEGIN_DRAG:
            case PointerEventKind::DRAG:
            case PointerEventKind::END_DRAG: return _drags;
            default: return true;
        }
    }
    void onPointerDown(PointerEventData&) override { log.push_back("down"); }
    void onPointerUp(PointerEventData&) override { log.push_back("up"); }
    void onPointerClick(PointerEventData&) override { log.push_back("click"); }
    void onPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void onPointerExit(PointerEventData&) override { log.push_back("exit"); }
    void onBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void onDrag(PointerEventData&) override { log.push_back("drag"); }
    void onEndDrag(PointerEventData&) override { log.push_back("end"); }

private:
    bool _drags;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(UiTest, TopmostOverlappingButtonTakesTheTap) {
    int below = 0, above = 0;
    makeButton(canvas, "below", 500, 500, 200, 100, &below);
    makeButton(canvas, "above", 550, 500, 200, 100, &above);

    // The buttons span x 400 to 600 and 450 to 650, so 560 hits both and 420 only the first.
    tap({560, 500});  // overlap
    tap({420, 500});  // only "below"
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(UiTest, HigherSortingOrderCanvasIsOnTopWhateverTheHierarchyOrder) {
    int front = 0, back = 0;
    auto* overlay = world.instantiate<Canvas>("Overlay");
    overlay->setSortingOrder(10);
    makeButton(overlay, "front", 500, 500, 200, 100, &front);
    // Created later (and so later in hierarchy order) but in a lower-ordered canvas.
    auto* late = world.instantiate<Canvas>("Late");
    makeButton(late, "back", 500, 500, 200, 100, &back);

    tap({500, 500});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);

    // Sorting order is read anew for later taps: at -1 the overlay drops below the other canvas
    // and loses the same spot.
    overlay->setSortingOrder(-1);
    tap({500, 500});
    EXPECT_EQ(back, 1);
}

TEST_F(UiTest, EqualSortingOrdersKeepHierarchyOrder) {
    int first = 0, second = 0;
    makeButton(canvas, "first", 500, 500, 200, 100, &first);
    // Not in any canvas, but after one: drawn above it.
    auto* loose = place(world.instantiate<Button>("loose"), 500, 500, 200, 100);
    loose->setAnchors({0, 0}, {0, 0});
    loose->addChild<Image>("bg")->stretchToParent();
    loose->ClickedEvent.add([&] { ++second; });
    tap({500, 500});
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);

    // This canvas comes after the loose button in the hierarchy, so at equal sorting order it now
    // covers both earlier buttons.
    auto* later = world.instantiate<Canvas>("later");
    int third = 0;
    makeButton(later, "third", 500, 500, 200, 100, &third);
    tap({500, 500});
    EXPECT_EQ(third, 1);
}

TEST_F(UiTest, PersistentObjectsDrawAboveTheScene) {
    int scene = 0, persistent = 0;
    auto* overlay = world.instantiate<Canvas>("Overlay");
    makeButton(overlay, "persistent", 500, 500, 200, 100, &persistent);
    world.dontDestroyOnLoad(overlay);
    // The scene's button is added last and still loses to the persistent one.
    makeButton(canvas, "scene", 500, 500, 200, 100, &scene);

    tap({500, 500});
    EXPECT_EQ(persistent, 1);
    EXPECT_EQ(scene, 0);
}

TEST_F(UiTest, CanvasGroupThatDoesNotBlockRaycastsLetsTheTapThrough) {
    int below = 0, above = 0;
    makeButton(canvas, "below", 500, 500, 200, 100, &below);
    auto* group = place(canvas->addChild<CanvasGroup>("group"), 500, 500, 400, 400);
    // The group spans 300 to 700 on both axes, so (200, 200) inside it is (500, 500) on the
    // canvas, right over "below".
    makeButton(group, "above", 200, 200, 200, 100, &above);

    // The setting covers the whole subtree: the button inside the group stops being hit, not just
    // the group itself.
    group->setBlocksRaycasts(false);
    tap({500, 500});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 0);

    group->setBlocksRaycasts(true);
    tap({500, 500});
    EXPECT_EQ(above, 1);
}

TEST_F(UiTest, DisabledCanvasHidesItsSubtreeFromTaps) {
    int below = 0, above = 0;
    makeButton(canvas, "below", 500, 500, 200, 100, &below);
    auto* popup = world.instantiate<Canvas>("Popup");
    makeButton(popup, "above", 500, 500, 200, 100, &above);

    popup->setEnabled(false);
    tap({500, 500});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 0);

    // With both canvases disabled no graphic is left to hit, so the raycast returns null.
    canvas->setEnabled(false);
    EXPECT_EQ(events.raycast({500, 500}), nullptr);
}

TEST_F(UiTest, FullScreenImageOnTopSwallowsTheTapMeantForAButtonBelow) {
    int clicks = 0;
    makeButton(canvas, "play", 500, 500, 200, 100, &clicks);
    auto* shade = canvas->addChild<Image>("PopupShade");
    shade->stretchToParent();
    shade->setColor({0, 0, 0, 0.6f});

    // The shade has no click handler, yet the tap does not fall through. Events climb to parents
    // only, never to a sibling drawn underneath.
    tap({500, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events.raycast({500, 500}), shade);

    shade->setActive(false);
    tap({500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, EventsBubbleFromNestedGraphicsToTheirButton) {
    int clicks = 0;
    auto* button = makeButton(canvas, "buy", 500, 500, 300, 120, &clicks);
    // The hit starts three levels below the button: price, icon, the button's own graphic, then
    // the button. Labels are not raycast targets by default, so the price must be made one or the
    // ray would pass through it.
    auto* icon = place(button->child(0)->addChild<Image>("icon"), 50, 60, 60, 60);
    auto* price = place(icon->addChild<Label>("price", "<b>99</b>"), 30, 30, 40, 40);
    price->setRaycastTarget(true);

    const Vec2 onPrice = price->worldPosition();
    EXPECT_EQ(events.raycast(onPrice), price);
    tap(onPrice);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TextIsNotATapTargetUnlessAskedFor) {
    auto* label = place(canvas->addChild<Label>("title", "Keno"), 500, 500, 200, 100);
    EXPECT_EQ(events.raycast({500, 500}), nullptr);
    label->setRaycastTarget(true);
    EXPECT_EQ(events.raycast({500, 500}), label);
}

TEST_F(UiTest, ReleasingOutsideTheButtonIsNoClick) {
    int clicks = 0;
    makeButton(canvas, "b", 500, 500, 200, 100, &clicks);
    down({500, 500});
    // A click needs the release to land on what was pressed; here the pointer has left the button
    // by then.
    move({900, 900});
    up({900, 900});
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, LoneButtonStillClicksAfterAWobbleBeyondTheThreshold) {
    // Nothing would take a drag, so a shaky finger still counts as a tap.
    int clicks = 0;
    makeButton(canvas, "b", 500, 500, 200, 100, &clicks);
    // 30 px is three times the threshold, but the release is still inside the button, which
    // reaches to x 600.
    drag({500, 500}, {530, 500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, DragThresholdSeparatesTapsFromDrags) {
    struct Case {
        float distance;
        bool clicked;
        bool dragged;
    };
    // The distances sit on both sides of the 10 px threshold: 9 is still a tap, 11 already a drag.
    const Case cases[] = {{0, true, false}, {9, true, false}, {11, false, true}, {40, false, true}};
    // The recorder is the button's parent, so a drag that starts on the button climbs to it.
    auto* recorder = place(canvas->addChild<Recorder>(true), 500, 500, 600, 600);
    recorder->addChild<Image>("bg")->stretchToParent();
    int clicks = 0;
    makeButton(recorder, "b", 300, 300, 200, 100, &clicks);
    ASSERT_EQ(world.input().dragThreshold(), 10);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        clicks = 0;
        recorder->log.clear();
        down({500, 500});
        // The factors 0.6 and 0.8 make the move exactly c.distance long in a slanted direction: 11
        // becomes (6.6, 8.8). Even 40 px, at (24, 32), stays inside the button, so a lost click
        // can only come from the drag.
        move({500 + c.distance * 0.6f, 500 + c.distance * 0.8f});
        up({500 + c.distance * 0.6f, 500 + c.distance * 0.8f});
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
        // The single move past the threshold gives both "begin" and "drag"; the release adds
        // "end".
        EXPECT_EQ(recorder->log == (Log{"begin", "drag", "end"}), c.dragged);
        EXPECT_FALSE(events.isPointerDown(0));
    }
}

TEST_F(UiTest, DragStartingOnAButtonInsideAScrollViewScrollsTheView) {
    auto* view = place(canvas->addChild<ScrollView>("list"), 1000, 600, 400, 400);
    view->addChild<Image>("viewport")->stretchToParent();
    auto* content = view->addChild<Object>("content");
    // Anchored and pivoted at the top centre, the content has local y 0 when the list shows its
    // top, and y grows as it scrolls down. Of its 2000 px, 1600 are hidden by the 400 px viewport.
    content->setAnchors({0.5f, 1}, {0.5f, 1});
    content->setPivot({0.5f, 1});
    content->setSize(400, 2000);
    view->setContent(content);
    view->setHorizontal(false);
    int clicks = 0, ups = 0;
    auto* button = makeButton(content, "row", 200, 1900, 400, 100, &clicks);
    button->setAnchors({0, 0}, {0, 0});
    button->PointerUpEvent.add([&] { ++ups; });
    Log log;
    view->BeginDragEvent.add([&](const PointerEventData& d) {
        // The press target is the graphic that was hit, not the button that handled the press nor
        // the view that took over the drag.
        EXPECT_EQ(d.pressTarget, button->child(0));
        log.push_back("begin");
    });
    view->DragEvent.add([&](const PointerEventData&) { log.push_back("drag"); });
    view->EndDragEvent.add([&](const PointerEventData&) { log.push_back("end"); });

    const Vec2 onButton = button->worldPosition();
    ASSERT_EQ(EventSystem::findHandler(events.raycast(onButton), PointerEventKind::CLICK), button);
    down(onButton);
    EXPECT_EQ(button->visualState(), Selectable::VisualState::PRESSED);
    // The first 15 px step crosses the 10 px threshold and only starts the drag. The other nine
    // steps move the content by 9 · 15 = 135 px.
    for (int i = 1; i <= 10; ++i) move({onButton.x, onButton.y + 15.0f * i});
    // The press became the view's drag: the row let go at once, without a click.
    EXPECT_EQ(ups, 1);
    EXPECT_NE(button->visualState(), Selectable::VisualState::PRESSED);
    // Dragged up by 150 px, less the threshold before the drag began.
    EXPECT_NEAR(content->localPosition().y, 150 - 15, 0.5f);
    up({onButton.x, onButton.y + 150});

    EXPECT_EQ(clicks, 0);
    // The button got its pointer-up when the drag began, so the real release must not send a
    // second one.
    EXPECT_EQ(ups, 1);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log.back(), "end");
    // Released moving: the list coasts on.
    EXPECT_GT(view->velocity().y, 0.0f);
    EXPECT_GT(content->localPosition().y, 135.0f);
    // 135 px of the 1600 hidden puts the position near 0.92: scrolled away from the top at 1, and
    // far from the bottom at 0.
    EXPECT_GT(view->verticalNormalizedPosition(), 0.0f);
    EXPECT_LT(view->verticalNormalizedPosition(), 1.0f);
}

TEST_F(UiTest, ScrollViewClipsTapsToItsViewport) {
    auto* view = place(canvas->addChild<ScrollView>("list"), 500, 500, 200, 200);
    auto* content = view->addChild<Object>("content");
    content->setSize(200, 1000);
    view->setContent(content);
    int clicks = 0;
    // Centre of the content, far below the viewport's bottom edge.
    makeButton(content, "row", 100, 100, 200, 100, &clicks);
    const Vec2 hidden = content->child(0)->worldPosition();
    // The viewport's bottom edge is at 500 - 100 = 400. This makes sure the target really lies
    // outside it, or the clipping check would prove nothing.
    ASSERT_LT(hidden.y, 400);

    tap(hidden);
    EXPECT_EQ(clicks, 0);
    view->setClipsContent(false);
    tap(hidden);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ButtonVisualStateFollowsHoverPressAndInteractable) {
    auto* button = makeButton(canvas, "b", 500, 500);
    auto* group = canvas->addChild<CanvasGroup>("group");
    using VS = Selectable::VisualState;
    Log changes;
    button->VisualStateChangedEvent.add([&](VS s) { changes.push_back(toString(s)); });

    move({500, 500});
    EXPECT_EQ(button->visualState(), VS::HIGHLIGHTED);
    down({500, 500});
    EXPECT_EQ(button->visualState(), VS::PRESSED);
    // Leaving with the pointer held shows NORMAL, but the press is remembered: coming back shows
    // PRESSED again without a new down.
    move({1500, 1000});
    EXPECT_EQ(button->visualState(), VS::NORMAL);
    move({500, 500});
    EXPECT_EQ(button->visualState(), VS::PRESSED);
    // The pointer is still over the button after the release, so it goes to HIGHLIGHTED and not to
    // NORMAL.
    up({500, 500});
    EXPECT_EQ(button->visualState(), VS::HIGHLIGHTED);
    EXPECT_EQ(changes, (Log{"HIGHLIGHTED", "PRESSED", "NORMAL", "PRESSED", "HIGHLIGHTED"}));

    button->setInteractable(false);
    EXPECT_EQ(button->visualState(), VS::DISABLED);
    button->setInteractable(true);

    // A group above that turns interaction off disables the button by the next frame.
    button->setParent(group);
    group->setInteractable(false);
    // The button's own flag acts at once, but a change on a group reaches it only when a frame
    // runs.
    frame();
    EXPECT_EQ(button->visualState(), VS::DISABLED);
}

TEST_F(UiTest, NonInteractableButtonSwallowsTheTapWithoutClicking) {
    int clicks = 0, belowClicks = 0;
    auto* outer = makeButton(canvas, "outer", 500, 500, 600, 600, &belowClicks);
    auto* inner = makeButton(outer, "inner", 300, 300, 200, 100, &clicks);
    inner->setInteractable(false);
    // The disabled inner button still counts as the handler, so the click stops there and does not
    // climb on to the outer one.
    tap(inner->worldPosition());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(belowClicks, 0);

    auto* group = canvas->addChild<CanvasGroup>("group");
    outer->setParent(group);
    inner->setInteractable(true);
    // A button reacts only if its own flag and that of the group above both allow it; inner is
    // switched on again, and the group alone blocks it.
    group->setInteractable(false);
    tap(inner->worldPosition());
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, EnterAndExitFollowTheHoveredHierarchy) {
    auto* outer = place(canvas->addChild<Recorder>(), 500, 500, 400, 400);
    outer->addChild<Image>("bg")->stretchToParent();
    auto* inner = place(outer->addChild<Recorder>(), 200, 200, 100, 100);
    inner->addChild<Image>("bg")->stretchToParent();

    move({350, 350});  // outer only
    // Outer spans 300 to 700 and inner 450 to 550. Hover covers the hit object and its parents, so
    // entering inner adds to the set and outer gets no exit until the pointer leaves both.
    move({500, 500});  // into inner: outer stays entered
    move({1500, 1000});
    EXPECT_EQ(outer->log, (Log{"enter", "exit"}));
    EXPECT_EQ(inner->log, (Log{"enter", "exit"}));
}

TEST_F(UiTest, PointersAreIndependent) {
    int a = 0, b = 0;
    makeButton(canvas, "a", 300, 300, 200, 100, &a);
    makeButton(canvas, "b", 900, 300, 200, 100, &b);

    down({300, 300}, 1);
    down({900, 300}, 2);
    // Each pointer id keeps its own press, so lifting finger 2 clicks "b" and leaves finger 1
    // holding "a".
    up({900, 300}, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 0);
    EXPECT_TRUE(events.isPointerDown(1));
    // Finger 2 pressing and lifting on "a" while finger 1 still holds it: one click each.
    tap({300, 300}, 2);
    up({300, 300}, 1);
    EXPECT_EQ(a, 2);
}

TEST_F(UiTest, ButtonDestroyedByItsOwnClickIsSafe) {
    auto* button = makeButton(canvas, "close", 500, 500);
    int clicks = 0;
    button->ClickedEvent.add([&] {
        ++clicks;
        // The button goes away while its own event is still being raised, and the release has yet
        // to finish. The second tap must find nothing there, so the count stays at 1.
        button->destroy();
    });
    tap({500, 500});
    tap({500, 500});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(canvas->find("close"), nullptr);
}

TEST_F(UiTest, CancelReleasesWithoutClicking) {
    int clicks = 0;
    auto* button = makeButton(canvas, "b", 500, 500, 200, 100, &clicks);
    down({500, 500});
    // A cancel is queued as raw input and takes effect when the next frame runs. Unlike a normal
    // release it also drops the hover, which leaves the button NORMAL and not HIGHLIGHTED.
    world.input().queuePointer({0, PointerPhase::CANCEL, {500, 500}});
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->visualState(), Selectable::VisualState::NORMAL);
    EXPECT_FALSE(events.isPointerDown(0));
}

TEST_F(UiTest, InputFieldFocusesOnTapAndEndsEditingOnATapElsewhere) {
    auto* field = place(canvas->addChild<InputField>("name"), 500, 500, 400, 80);
    field->addChild<Image>("bg")->stretchToParent();
    auto* text = field->addChild<Label>("text");
    field->setTextLabel(text);
    Log ended;
    field->EndEditEvent.add([&](const std::string& t) { ended.push_back(t); });

    // Text is refused while the field has no focus, and the "x" does not show up later either.
    EXPECT_FALSE(field->insertText("x"));
    tap({500, 500});
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(events.focusedInputField(), field);
    field->insertText("Ann<b>");
    // The field switches rich text off on its label, so typed tags appear as plain characters and
    // are not read as markup.
    EXPECT_EQ(text->text(), "Ann<b>");
    EXPECT_FALSE(text->richText());

    tap({500, 500});  // tapping the focused field keeps it focused
    EXPECT_TRUE(field->isFocused());
    tap({1500, 1000});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(events.focusedInputField(), nullptr);
    // Editing ended once, with the final text; the second tap on the focused field did not report
    // an end.
    EXPECT_EQ(ended, (Log{"Ann<b>"}));
}

TEST_F(UiTest, DropdownOpensPicksAndClosesOnOutsideTaps) {
    auto* dropdown = place(canvas->addChild<Dropdown>("lang"), 500, 800, 300, 60);
    dropdown->addChild<Image>("bg")->stretchToParent();
    auto* caption = dropdown->addChild<Label>("caption");
    dropdown->setCaptionLabel(caption);
    dropdown->setOptions({"English", "Deutsch", "Français"});
    dropdown->setItemHeight(60);
    std::vector<int> values;
    dropdown->ValueChangedEvent.add([&](int v) { values.push_back(v); });
    EXPECT_EQ(caption->text(), "English");

    // A button under where the list opens must not get the tap aimed at an option.
    int under = 0;
    // This button spans y 600 to 700 and is added after the dropdown, so by hierarchy order alone
    // it would cover the dropdown's children. The open list has to come out above it.
    makeButton(canvas, "under", 500, 650, 300, 100, &under);

    tap({500, 800});
    ASSERT_TRUE(dropdown->isExpanded());
    ASSERT_NE(dropdown->list(), nullptr);
    // The dropdown's bottom edge is at 800 - 30 = 770 and rows are 60 px high. Row 0 fills 710 to
    // 770 and row 1 fills 650 to 710, with its centre at 680, which also lies over "under".
    tap({500, 800 - 30 - 60 - 30});  // row 1, "Deutsch"
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(caption->text(), "Deutsch");
    EXPECT_EQ(under, 0);

    tap({500, 800});
    ASSERT_TRUE(dropdown->isExpanded());
    tap({1800, 200});
    EXPECT_FALSE(dropdown->isExpanded());
    // Only the pick was reported: neither the initial "English" nor the outside tap that closed
    // the list raised a change.
    EXPECT_EQ(values, (std::vector<int>{1}));
    // With the list closed nothing covers this spot, so the button gets its tap.
    tap({500, 650});
    EXPECT_EQ(under, 1);
}
