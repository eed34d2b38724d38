/*
 * Follows popups through the manager's life cycle: request, load, open, close, and then reuse or
 * destruction. A first open loads the prefab and completes on a later frame, while a popup that is
 * already loaded completes within the call. The fixture registers simple test prefabs and records
 * open and close events as text, so a test can compare their exact order. Each popup's context
 * decides whether it closes others, survives a general close or is destroyed when it closes. Fades
 * and delays move only when the test advances the world.
 */
#include "ui/PopupTestSupport.h"

#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::system::Popup;
using velmora::system::PopupContext;
using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

class PopupManagerTest : public ::testing::Test {
protected:
    PopupManagerTest() {
        // Only these four have a prefab from the start; other identifiers let a test see a failed
        // lookup or register its own.
        for (PopupId id : {PopupId::SETTINGS, PopupId::STORE, PopupId::GIFT, PopupId::PIGGY}) {
            w.registerPrefab(testPath(id), [] { return TestPopup::build(); });
        }
        w.manager->PopupOpenedEvent.add([this](int id) { events.push_back("opened " + std::to_string(id)); });
        w.manager->PopupClosedEvent.add([this](int id) { events.push_back("closed " + std::to_string(id)); });
    }

    // Opens and lets the load finish.
    TestPopup* openNow(PopupId id) {
        TestPopup* got = nullptr;
        w.manager->openPopup<TestPopup>(id, [&got](TestPopup* p) { got = p; });
        // A kept popup answers inside the call, so a frame is run only when the callback has not
        // come yet. The result stays null if the request was refused.
        if (got == nullptr) w.frame();
        return got;
    }

    PopupWorld w{testContexts()};
    std::vector<std::string> events;
};

TEST_F(PopupManagerTest, FirstOpenLoadsAsynchronouslyAndOpensNextFrame) {
    TestPopup* got = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::SETTINGS, [&](TestPopup* p) {
        got = p;
        events.push_back("onComplete");
    });
    // The callback must not run inside the call: until the next frame the popup counts as loading
    // and is in no list.
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(w.manager->isLoading(PopupId::SETTINGS));
    EXPECT_TRUE(w.manager->loadedPopups().empty());

    w.frame();
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(w.manager->isLoading(PopupId::SETTINGS));
    EXPECT_EQ(got->name(), "16");  // named after the asset
    EXPECT_EQ(got->parent(), w.manager);
    EXPECT_EQ(got->context(), w.manager->popupContext(PopupId::SETTINGS));
    EXPECT_TRUE(got->active());
    EXPECT_EQ(w.manager->openPopups(), std::vector<Popup*>{got});
    EXPECT_EQ(w.manager->loadedPopups(), std::vector<Popup*>{got});
    EXPECT_TRUE(w.manager->isPopupOpenAndActive(PopupId::SETTINGS));
    EXPECT_TRUE(w.manager->isAnyGamePopupOpenAndActive());
    // The requester's callback runs before the public event, so the popup can be filled in before
    // others hear of it.
    EXPECT_EQ(events, (std::vector<std::string>{"onComplete", "opened 16"}));
}

// While a load is under way a second request for the same popup is dropped together with its
// callback; it is neither queued nor merged.
TEST_F(PopupManagerTest, SecondRequestWhileLoadingIsDroppedAndOneInstanceIsMade) {
    int first = 0, second = 0;
    w.manager->openPopup<TestPopup>(PopupId::STORE, [&](TestPopup*) { ++first; });
    w.manager->openPopup<TestPopup>(PopupId::STORE, [&](TestPopup*) { ++second; });
    w.frame();
    // The extra frame gives a late second instance the chance to show up.
    w.frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(w.manager->loadedPopups().size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"opened 17"}));
}

TEST_F(PopupManagerTest, OpeningAnOpenPopupHandsBackTheInstanceWithoutAnEvent) {
    // Otherwise the second open would first ask the popup itself to close.
    w.manager->popupContext(PopupId::SETTINGS)->setCloseAllOnOpen(false);
    TestPopup* popup = openNow(PopupId::SETTINGS);
    events.clear();
    TestPopup* again = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::SETTINGS, [&](TestPopup* p) { again = p; });
    EXPECT_EQ(again, popup);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(w.manager->openPopups().size(), 1u);
}

// The popup is asked to close by its own reopening, but a fading popup still counts as open. The
// caller therefore gets the instance at once, and the close runs to its end all the same.
TEST_F(PopupManagerTest, ReopeningWhileItAnimatesOutGetsTheInstanceThenItFinishesClosing) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    popup->animateClose = true;
    events.clear();
    TestPopup* again = nullptr;
    // Its own closeAllOnOpen asks it to close first; it is still open while it fades.
    w.manager->openPopup<TestPopup>(PopupId::SETTINGS, [&](TestPopup* p) { again = p; });
    EXPECT_EQ(again, popup);
    EXPECT_EQ(popup->closes, 1);
    EXPECT_TRUE(events.empty());
    // Enough for the closing animation to end; only then does the popup leave the open list and
    // the event fire.
    w.world.advance(0.3);
    EXPECT_EQ(w.manager->getOpenPopup<TestPopup>(PopupId::SETTINGS), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"closed 16"}));
}

TEST_F(PopupManagerTest, ClosedPopupIsKeptHiddenAndReopensAtOnce) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    auto* canvas = popup->canvases().front();
    auto* group = popup->canvasGroup();
    popup->onClose = [this] { events.push_back("onClose"); };
    events.clear();

    w.manager->closePopup(PopupId::SETTINGS);
    // The popup's own callback comes before the manager's event.
    EXPECT_EQ(events, (std::vector<std::string>{"onClose", "closed 16"}));
    // The callback is cleared after it ran, so a reopened popup does not call the previous user's
    // handler.
    EXPECT_FALSE(popup->onClose);
    EXPECT_EQ(popup->resets, 1);
    EXPECT_FALSE(popup->active());
    // Hiding is done by switching off the canvas and the group's input, not the object, which is
    // why it can come back without a load.
    EXPECT_FALSE(canvas->enabled());
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_TRUE(popup->activeSelf());  // kept in the scene with its state
    EXPECT_TRUE(w.manager->openPopups().empty());
    EXPECT_EQ(w.manager->getLoadedPopup<TestPopup>(PopupId::SETTINGS), popup);
    EXPECT_FALSE(w.manager->isAnyGamePopupOpenAndActive());

    events.clear();
    TestPopup* again = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::SETTINGS, [&](TestPopup* p) { again = p; });
    EXPECT_EQ(again, popup);  // no load, no frame needed
    EXPECT_TRUE(canvas->enabled());
    EXPECT_TRUE(group->blocksRaycasts());
    EXPECT_EQ(events, (std::vector<std::string>{"opened 16"}));

    // Closing what is not open changes nothing.
    w.manager->closePopup(PopupId::SETTINGS);
    events.clear();
    w.manager->closePopup(PopupId::SETTINGS);
    w.manager->closePopup(popup);
    EXPECT_TRUE(events.empty());
    // Two real closes give two resets; the two closes of an already closed popup add none.
    EXPECT_EQ(popup->resets, 2);
}

// With destroyOnClose set nothing is kept, so the next open goes through the asynchronous load
// again.
TEST_F(PopupManagerTest, DestroyOnCloseDestroysAndTheNextOpenLoadsAgain) {
    w.manager->popupContext(PopupId::GIFT)->setDestroyOnClose(true);
    TestPopup* popup = openNow(PopupId::GIFT);
    // The handle tells whether the object still lives, which the raw pointer cannot do once it is
    // destroyed.
    engine::Ref<TestPopup> handle = popup->refAs<TestPopup>();
    bool onCloseRan = false;
    popup->onClose = [&] { onCloseRan = true; };

    w.manager->closePopup(popup);
    // The callback still runs although the popup is destroyed by the same close.
    EXPECT_TRUE(onCloseRan);
    EXPECT_FALSE(handle.alive());
    EXPECT_TRUE(w.manager->loadedPopups().empty());
    w.frame();

    TestPopup* again = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::GIFT, [&](TestPopup* p) { again = p; });
    EXPECT_EQ(again, nullptr);
    EXPECT_TRUE(w.manager->isLoading(PopupId::GIFT));
    w.frame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"opened 21", "closed 21", "opened 21"}));
}

// The manager turns destroyOnClose on when the device has less memory than the popup asks for.
// 1000 MB against 1024 does so; exactly 1024 does not, nor does a popup minimum of 0. A flag
// already set stays set even on a device with plenty.
TEST(PopupManagerMemory, DevicesBelowAPopupsMemoryDestroyItOnClose) {
    struct Case {
        int deviceMB;
        int minMB;
        bool authoredDestroy;
        bool destroyOnClose;
    };
    const Case cases[] = {
        {4096, 1024, false, false}, {1024, 1024, false, false}, {1000, 1024, false, true},
        {1000, 0, false, false},    {4096, 1024, true, true},   {0, 1024, false, false},  // 0: unknown
    };
    for (const Case& c : cases) {
        auto popups = testContexts();
        popups[3].setMinSystemMemory(c.minMB);
        popups[3].setDestroyOnClose(c.authoredDestroy);
        PopupWorld w(popups, c.deviceMB);
        EXPECT_EQ(w.manager->popups()[3].destroyOnClose(), c.destroyOnClose)
            << c.deviceMB << " MB device, popup needs " << c.minMB;
    }
}

// Opened as SETTINGS, STORE, GIFT, PIGGY, the popups must close in reverse. STORE is skipped by
// its context and GIFT by its own canClose, which leaves PIGGY and then SETTINGS.
TEST_F(PopupManagerTest, CloseAllClosesNewestFirstAndMarksThemForceClosed) {
    std::vector<std::string> order;
    std::vector<TestPopup*> popups;
    for (PopupId id : {PopupId::SETTINGS, PopupId::STORE, PopupId::GIFT, PopupId::PIGGY}) {
        // Without this each open would close the popups before it, and there would be nothing left
        // for closeAll.
        w.manager->popupContext(id)->setCloseAllOnOpen(false);
        TestPopup* p = openNow(id);
        p->onClose = [&order, id] { order.push_back(toString(id)); };
        popups.push_back(p);
    }
    w.manager->popupContext(PopupId::STORE)->setIgnoreCloseAll(true);
    popups[2]->setCanClose(false);  // GIFT

    w.manager->closeAll();
    EXPECT_EQ(order, (std::vector<std::string>{"PIGGY", "SETTINGS"}));
    EXPECT_TRUE(popups[3]->forcedAtClose);
    EXPECT_TRUE(popups[0]->forcedAtClose);
    EXPECT_EQ(popups[1]->closes, 0);
    EXPECT_EQ(popups[2]->closes, 0);
    // The two that were spared keep the order in which they were opened.
    EXPECT_EQ(w.manager->openPopups(), (std::vector<Popup*>{popups[1], popups[2]}));

    // The flag outlives the close by a second, then an ordinary close is ordinary again.
    w.world.advance(0.9);
    EXPECT_TRUE(popups[0]->isForceClosing());
    // 1.1 seconds have passed since the close, so the one second mark has run out.
    w.world.advance(0.2);
    EXPECT_FALSE(popups[0]->isForceClosing());
    EXPECT_FALSE(popups[3]->isForceClosing());
}

TEST_F(PopupManagerTest, OpeningAPopupThatClosesOthersClosesThemFirst) {
    w.manager->popupContext(PopupId::SETTINGS)->setCloseAllOnOpen(false);
    TestPopup* settings = openNow(PopupId::SETTINGS);
    TestPopup* store = openNow(PopupId::STORE);  // closeAllOnOpen by default
    EXPECT_TRUE(settings->forcedAtClose);
    EXPECT_EQ(w.manager->openPopups(), std::vector<Popup*>{store});
    // Popup 16 has closed before 17 reports itself open, so a listener never sees both open here.
    EXPECT_EQ(events, (std::vector<std::string>{"opened 16", "closed 16", "opened 17"}));
}

// Each failing request must log its reason, run no callback, raise no event and clear the loading
// state. A popup left loading would have its later requests dropped, and the last step shows that
// the same identifier can still be opened.
TEST_F(PopupManagerTest, RequestsThatCannotBeMetAreDroppedWithoutLeavingThePopupLoading) {
    LogCapture log;
    int completed = 0;
    auto count = [&](Popup*) { ++completed; };

    // No prefab registered: refused at once, never "loading".
    w.manager->openPopup<Popup>(PopupId::BONUS_WHEEL, count);
    EXPECT_FALSE(w.manager->isLoading(PopupId::BONUS_WHEEL));
    EXPECT_TRUE(log.hasError("popup 23 (BONUS_WHEEL): no prefab at 'Prefabs/Test/23'"));

    // A prefab of another class.
    w.registerPrefab(testPath(PopupId::BONUS_WHEEL), [] { return std::make_unique<OtherPopup>(); });
    w.manager->openPopup<TestPopup>(PopupId::BONUS_WHEEL, [&](TestPopup*) { ++completed; });
    w.frame();
    EXPECT_TRUE(log.hasError("prefab 'Prefabs/Test/23' is not the popup class asked for"));
    EXPECT_FALSE(w.manager->isLoading(PopupId::BONUS_WHEEL));
    EXPECT_TRUE(w.manager->loadedPopups().empty());

    // A builder that builds nothing.
    w.registerPrefab(testPath(PopupId::BONUS_WHEEL), [] { return std::unique_ptr<TestPopup>(); });
    w.manager->openPopup<Popup>(PopupId::BONUS_WHEEL, count);
    w.frame();
    EXPECT_TRUE(log.hasError("built nothing"));
    EXPECT_FALSE(w.manager->isLoading(PopupId::BONUS_WHEEL));

    // Identifiers outside the enumeration.
    w.manager->openPopup<Popup>(99, count);
    w.manager->openPopup<Popup>(PopupManager::NOT_SET, count);
    EXPECT_TRUE(log.hasError("cannot open popup 99"));
    // Closing an unknown identifier must be harmless; the empty event list below covers this call
    // too.
    w.manager->closePopup(99);

    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(events.empty());

    // Once the prefab is there the popup opens normally.
    w.registerPrefab(testPath(PopupId::BONUS_WHEEL), [] { return TestPopup::build(); });
    EXPECT_NE(openNow(PopupId::BONUS_WHEEL), nullptr);
}

TEST_F(PopupManagerTest, LookupsAskForAClassAndGetNothingForAnother) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    EXPECT_EQ(w.manager->getOpenPopup<TestPopup>(PopupId::SETTINGS), popup);
    // A lookup by base class matches, and the plain number works like the enumeration value.
    EXPECT_EQ(w.manager->getOpenPopup<Popup>(16), popup);
    EXPECT_EQ(w.manager->getOpenPopup<OtherPopup>(PopupId::SETTINGS), nullptr);
    EXPECT_EQ(w.manager->getOpenPopup<TestPopup>(PopupId::STORE), nullptr);

    LogCapture log;
    int completed = 0;
    // The popup is already open but of another class, so the request fails without a load: the
    // error is logged and the callback is not run.
    w.manager->openPopup<OtherPopup>(PopupId::SETTINGS, [&](OtherPopup*) { ++completed; });
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(log.hasError("not the class asked for"));
}

// This flag changes how a popup is hidden: the whole object is deactivated and its canvas is left
// enabled, the reverse of the default way.
TEST_F(PopupManagerTest, SetActiveOnActivateSwitchesTheWholeObject) {
    w.manager->popupContext(PopupId::PIGGY)->setSetActiveOnActivate(true);
    TestPopup* popup = openNow(PopupId::PIGGY);
    EXPECT_TRUE(popup->activeSelf());
    w.manager->closePopup(popup);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_TRUE(popup->canvases().front()->enabled());
    // The helper returns the same instance, so the object was only switched off and on again.
    EXPECT_EQ(openNow(PopupId::PIGGY), popup);
    EXPECT_TRUE(popup->activeSelf());
}

TEST_F(PopupManagerTest, ClosePopupCannotBeBlockedButCloseCan) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    popup->setCanClose(false);
    // close() respects canClose, so the first call does nothing and the second, with the flag back
    // on, closes the popup.
    popup->close();
    EXPECT_TRUE(w.manager->isPopupOpenAndActive(PopupId::SETTINGS));
    popup->setCanClose(true);
    popup->close();
    EXPECT_FALSE(w.manager->isPopupOpenAndActive(PopupId::SETTINGS));
}

TEST_F(PopupManagerTest, PopupDestroyedFromOutsideLeavesTheLists) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    // Destroying the object goes around closePopup, so the manager has to notice by itself and
    // drop it from its lists.
    popup->destroy();
    EXPECT_TRUE(w.manager->openPopups().empty());
    EXPECT_FALSE(w.manager->isAnyGamePopupOpenAndActive());
    w.frame();
    // A new instance is loaded for the next open.
    EXPECT_NE(openNow(PopupId::SETTINGS), nullptr);
}

// The load is still pending when its manager goes away. Running the frames must neither call back
// nor touch the destroyed manager, and the shared instance has to be null again.
TEST_F(PopupManagerTest, ManagerGoneBeforeTheLoadCompletesIsHarmless) {
    int completed = 0;
    w.manager->openPopup<TestPopup>(PopupId::SETTINGS, [&](TestPopup*) { ++completed; });
    w.manager->destroy();
    w.frame();
    w.frame();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(PopupManager::instance(), nullptr);
}

// A popup placed in the scene can be handed over as the loaded instance. It is taken hidden, and
// opening it later answers within the call.
TEST_F(PopupManagerTest, PreloadedPopupIsTheKeptInstance) {
    auto* placed = w.world.instantiate<TestPopup>();
    EXPECT_TRUE(w.manager->addPreloadedPopup(placed, static_cast<int>(PopupId::PROMO)));
    // The slot already has an instance, so a second one for the same identifier is refused.
    EXPECT_FALSE(
        w.manager->addPreloadedPopup(w.world.instantiate<TestPopup>(), static_cast<int>(PopupId::PROMO)));
    EXPECT_FALSE(placed->active());
    TestPopup* got = nullptr;
    w.manager->openPopup<TestPopup>(PopupId::PROMO, [&](TestPopup* p) { got = p; });
    EXPECT_EQ(got, placed);
}

TEST_F(PopupManagerTest, ShowFadesTheRootGroupAndReportsTheEnd) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    int shown = 0;
    popup->show(true, [&] { ++shown; });
    EXPECT_TRUE(popup->showing());
    // Showing starts from fully transparent, whatever the group's alpha was before.
    EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha(), 0);
    w.world.advance(0.1);
    EXPECT_EQ(shown, 0);
    // This makes 0.25 seconds in all, the point by which the fade is over and the end is reported.
    w.world.advance(0.15);
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha(), 1);

    int hidden = 0;
    popup->show(false, [&] { ++hidden; });
    w.world.advance(0.25);
    EXPECT_EQ(hidden, 1);
    EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha(), 0);
    engine::Vec3 swung = popup->mainPanel()->localEulerAngles();
    // Hiding also swings the main panel, which ends turned by 90 degrees about both x and y.
    EXPECT_FLOAT_EQ(swung.x, 90);
    EXPECT_FLOAT_EQ(swung.y, 90);

    // Closed while it still fades in, it fades out from where it got to instead of flashing up whole.
    popup->show(true);
    w.world.advance(0.05);
    ASSERT_LT(popup->canvasGroup()->alpha(), 0.2f);
    int closed = 0;
    popup->show(false, [&] { ++closed; });
    // The peak is tracked frame by frame, since a single bright frame would be missed by looking
    // only at the end.
    float brightest = popup->canvasGroup()->alpha();
    // 15 frames at 60 per second make 0.25 seconds, enough for the whole fade out.
    for (int i = 0; i < 15; ++i) {
        w.world.advance(1.0 / 60);
        brightest = std::max(brightest, popup->canvasGroup()->alpha());
    }
    EXPECT_LT(brightest, 0.3f);
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha(), 0);

    // A layout without a root group still finishes, so a close waiting for it is not stuck.
    popup->setCanvasGroup(nullptr);
    int bare = 0;
    popup->show(false, [&] { ++bare; });
    w.world.advance(0.25);
    EXPECT_EQ(bare, 1);
}

// With a 0.5 second delay and a 0.25 second fade, the groups start at 0, 0.5 and 1 second and the
// last ends at 1.25. The checks fall at 0.55, 1.05 and 1.3 seconds, between those moments.
TEST_F(PopupManagerTest, ShowAllGroupsStaggersByTheContextDelay) {
    TestPopup* popup = openNow(PopupId::SETTINGS);
    w.manager->popupContext(PopupId::SETTINGS)->setGroupDelaySeconds(0.5f);
    std::vector<engine::CanvasGroup*> groups;
    for (int i = 0; i < 3; ++i) {
        auto* g = popup->addChild<engine::CanvasGroup>("Group" + std::to_string(i));
        // The groups begin transparent and inactive, so a group found active was started by the
        // call below.
        g->setAlpha(0);
        g->setActive(false);
        popup->addGroup(g);
        groups.push_back(g);
    }
    int done = 0;
    popup->showAllGroups(true, 0.25f, [&] { ++done; });
    EXPECT_TRUE(groups[0]->activeSelf());
    EXPECT_FALSE(groups[1]->activeSelf());
    w.world.advance(0.55);
    EXPECT_TRUE(groups[1]->activeSelf());
    EXPECT_FALSE(groups[2]->activeSelf());
    w.world.advance(0.5);
    EXPECT_TRUE(groups[2]->activeSelf());
    // The last group has only just begun to fade, and the callback waits for its end, not its
    // start.
    EXPECT_EQ(done, 0);
    w.world.advance(0.25);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(groups[2]->alpha(), 1);

    popup->showAllGroups(false, 0.1f, [&] { ++done; });
    // Even with the same stagger, hiding takes 2 * 0.5 + 0.1 = 1.1 seconds, so all the groups are
    // done by 1.5.
    w.world.advance(1.5);
    EXPECT_EQ(done, 2);
    // After fading out, the groups are switched off again, as they were before being shown.
    for (auto* g : groups) EXPECT_FALSE(g->activeSelf());
}

}  // namespace
