/*
 * Tests the popup shown when coins or powerups run out, and above all which way of leaving it does
 * what. The close button runs the action the caller passed to open(), while the get-currency
 * button closes the popup and then opens the store on the matching page. The fixture stands in for
 * the store with a static hook that notes the requested pages, and counts close events for this
 * popup. Time has to be advanced after each click, because closing is not immediate.
 */
#include "ui/PopupTestSupport.h"

#include "engine/widgets/Button.h"
#include "store/OutOfPopup.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::system::PopupId;

namespace {

class OutOfPopupTest : public ::testing::Test {
protected:
    OutOfPopupTest() {
        // The hook is static and captures this fixture, so the destructor must clear it or it
        // would point to a destroyed object.
        OutOfPopup::setOpenStoreHook([this](OutOfPopup::DisplayPage page) { storeOpens.push_back(page); });
        w.manager->PopupClosedEvent.add([this](int id) {
            if (id == static_cast<int>(PopupId::OUT_OF_CURRENCY)) ++closed;
        });
    }
    ~OutOfPopupTest() override { OutOfPopup::setOpenStoreHook(nullptr); }

    // Opening may take a frame, so one is run only if the popup is not there yet. The result can
    // still be null.
    OutOfPopup* openNow(bool coinsPage, std::function<void()> onCloseClicked) {
        OutOfPopup::open(coinsPage, std::move(onCloseClicked));
        if (popup() == nullptr) w.frame();
        return popup();
    }
    OutOfPopup* popup() const { return w.manager->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY); }
    static engine::Button* button(OutOfPopup* p, const std::string& path) {
        return p->findChild<engine::Button>("Canvas/Root/MainPanel/" + path);
    }

    PopupWorld w;
    std::vector<OutOfPopup::DisplayPage> storeOpens;
    int closed = 0;
};

TEST_F(OutOfPopupTest, CloseButtonRunsTheCallerActionOnceAndCloses) {
    int clicked = 0;
    OutOfPopup* p = openNow(true, [&] { ++clicked; });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->storePage(), OutOfPopup::DisplayPage::COINS);
    EXPECT_TRUE(p->coinsPage->activeSelf());
    EXPECT_FALSE(p->powerupsPage->activeSelf());

    button(p, "CloseButton")->click();
    // The second click lands while the popup is still closing; neither the action nor the close
    // event may happen twice.
    button(p, "CloseButton")->click();
    w.world.advance(0.3);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(storeOpens.empty());
}

TEST_F(OutOfPopupTest, OtherWaysOutDoNotRunTheCallerAction) {
    int clicked = 0;
    // Closed by a closeAll, then reopened and left by its get-currency button.
    openNow(true, [&] { ++clicked; });
    // closeAll and close() both end the popup without the button, so the caller's action has to be
    // dropped, not run.
    w.manager->closeAll();
    w.world.advance(0.3);
    EXPECT_EQ(closed, 1);

    OutOfPopup* p = openNow(true, [&] { ++clicked; });
    p->close();
    w.world.advance(0.3);
    EXPECT_EQ(closed, 2);

    // An action from an earlier open never leaks into a later close-button close.
    p = openNow(false, nullptr);
    button(p, "CloseButton")->click();
    w.world.advance(0.3);
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(clicked, 0);
}

TEST_F(OutOfPopupTest, GetCurrencyClosesThenOpensTheStoreOnTheMatchingPage) {
    struct Case {
        bool coinsPage;
        OutOfPopup::DisplayPage page;
        const char* button;
    };
    const Case cases[] = {{true, OutOfPopup::DisplayPage::COINS, "CoinsPage/GetCurrencyButton"},
                          {false, OutOfPopup::DisplayPage::POWERUPS, "PowerupsPage/GetCurrencyButton"}};
    for (const Case& c : cases) {
        storeOpens.clear();
        // closed keeps counting across the cases, so each one compares with its own starting
        // value.
        const int closedBefore = closed;
        int clicked = 0;
        OutOfPopup* p = openNow(c.coinsPage, [&] { ++clicked; });
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->powerupsPage->activeSelf(), !c.coinsPage);
        button(p, c.button)->click();
        // The store must wait until the popup has gone: nothing at 0.2 s, opened by 0.3 s.
        w.world.advance(0.2);
        EXPECT_TRUE(storeOpens.empty());
        w.world.advance(0.1);
        EXPECT_EQ(storeOpens, std::vector<OutOfPopup::DisplayPage>{c.page});
        EXPECT_EQ(closed, closedBefore + 1);
        EXPECT_EQ(clicked, 0);
    }
}

TEST_F(OutOfPopupTest, StoreStillOpensWhenThePopupIsDestroyedOnClose) {
    // The popup object is destroyed once closed, so the pending store request must not depend on
    // it still existing.
    w.manager->popupContext(PopupId::OUT_OF_CURRENCY)->setDestroyOnClose(true);
    OutOfPopup* p = openNow(false, nullptr);
    p->getCurrency();
    w.world.advance(0.5);
    EXPECT_EQ(w.manager->getLoadedPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY), nullptr);
    EXPECT_EQ(storeOpens, std::vector<OutOfPopup::DisplayPage>{OutOfPopup::DisplayPage::POWERUPS});
}

TEST_F(OutOfPopupTest, WithoutAStoreTheRequestIsLogged) {
    // Removes the fixture's hook; the request must then end in a warning that names the page.
    OutOfPopup::setOpenStoreHook(nullptr);
    LogCapture log;
    openNow(true, nullptr)->getCurrency();
    w.world.advance(0.5);
    EXPECT_TRUE(log.has(engine::LogLevel::WARN, "store not opened on the COINS page"));
}

}  // namespace
