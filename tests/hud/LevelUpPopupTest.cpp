/*
 * Tests the level-up popup along its timeline: the level shows first, the amounts fade in, the
 * bonus is credited as its effects start, and the popup closes after about four seconds. The
 * central rule is that each bonus is paid exactly once, however the popup ends or is reused. Coins
 * and powerups are read from the profile, and the effects are recorded through static hooks. The
 * first open has to wait a frame for the load, while later ones reuse the kept popup and show it
 * at once.
 */
#include "ui/PopupTestSupport.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "hud/LevelUpPopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::data::UserInfo;
using velmora::system::PopupId;

namespace {

struct Plosion {
    engine::Object* from;
    int amount;
};

class LevelUpPopupTest : public ::testing::Test {
protected:
    LevelUpPopupTest() {
        // Both hooks are static and capture this fixture, so the destructor clears them before the
        // recorded lists go away.
        LevelUpPopup::setCoinPlosionHook([this](engine::Object* from, int amount) {
            coinFlights.push_back({from, amount});
        });
        LevelUpPopup::setPowerupPlosionHook([this](engine::Object* from, int amount) {
            powerupFlights.push_back({from, amount});
        });
        w.manager->PopupClosedEvent.add([this](int id) {
            // The event reports any popup that closes, so the id is compared to count this one
            // alone.
            if (id == static_cast<int>(PopupId::LEVEL_UP)) ++closed;
        });
        user()->setCoins(1000);
        user()->setPowerups(2);
    }
    ~LevelUpPopupTest() override {
        LevelUpPopup::setCoinPlosionHook(nullptr);
        LevelUpPopup::setPowerupPlosionHook(nullptr);
    }

    static UserInfo* user() { return UserInfo::instance(); }
    LevelUpPopup* popup() const { return w.manager->getOpenPopup<LevelUpPopup>(PopupId::LEVEL_UP); }

    // Opens and lets the first use load.
    LevelUpPopup* openNow(int level, int coins, int powerups) {
        LevelUpPopup::open(level, coins, powerups);
        // A frame runs only when the popup is not there yet or holds no pending bonus. A reused
        // popup has its bonus waiting straight away, and skipping the frame keeps the test's
        // timing from its opening.
        if (popup() == nullptr || popup()->bonusPending() == false) w.frame();
        return popup();
    }

    PopupWorld w;
    std::vector<Plosion> coinFlights;
    std::vector<Plosion> powerupFlights;
    int closed = 0;
};

TEST_F(LevelUpPopupTest, CreditsTheBonusOnceAfterTheLevelAndClosesAfterFourSeconds) {
    LevelUpPopup::open(3, 100, 1);
    // The first use loads later, so nothing is open until a frame has run.
    EXPECT_EQ(popup(), nullptr);
    w.frame();
    LevelUpPopup* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->levelText->text(), "3");
    EXPECT_EQ(p->coinAmountText->text(), "100");
    EXPECT_TRUE(p->powerupPanel->activeSelf());
    EXPECT_EQ(p->powerupAmountText->text(), "1");
    EXPECT_FLOAT_EQ(p->levelCanvasGroup->alpha(), 1);
    EXPECT_FLOAT_EQ(p->amountsCanvasGroup->alpha(), 0);

    // Level first: nothing is paid while it is on screen.
    w.world.advance(2.0);
    EXPECT_FLOAT_EQ(p->levelCanvasGroup->alpha(), 1);
    w.world.advance(0.6);
    // At 2.6 seconds the level has faded out and the amounts are still fading in. The credit waits
    // until they are fully visible.
    EXPECT_EQ(user()->Coins(), 1000);
    EXPECT_LT(p->levelCanvasGroup->alpha(), 0.01f);
    EXPECT_GT(p->amountsCanvasGroup->alpha(), 0.3f);

    w.world.advance(0.15);  // 2.75 s: the amounts are in
    EXPECT_EQ(user()->Coins(), 1100);
    EXPECT_EQ(user()->Powerups(), 3);
    EXPECT_FALSE(p->bonusPending());
    ASSERT_EQ(coinFlights.size(), 1u);
    EXPECT_EQ(coinFlights[0].from, p->coinPlosionPoint);
    EXPECT_EQ(coinFlights[0].amount, 100);
    ASSERT_EQ(powerupFlights.size(), 1u);
    EXPECT_EQ(powerupFlights[0].from, p->powerupPlosionPoint);
    EXPECT_EQ(powerupFlights[0].amount, 1);

    w.world.advance(1.2);  // 3.95 s
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(p->showing());
    w.world.advance(0.1);
    // At 4.05 seconds it no longer counts as showing, yet the closed event comes only after the
    // fade, by 4.3 seconds.
    EXPECT_FALSE(p->showing());  // fading out
    w.world.advance(0.25);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(popup(), nullptr);

    // Runs well past the close to catch a leftover timer that would pay a second time.
    w.world.advance(5);
    EXPECT_EQ(user()->Coins(), 1100);
    EXPECT_EQ(user()->Powerups(), 3);
    EXPECT_EQ(coinFlights.size(), 1u);
}

TEST_F(LevelUpPopupTest, NewBetLineAppearsWhenTheLevelOpensAHigherBet) {
    struct Case {
        int level;
        const char* line;  // null: hidden
    };
    // The ladder starts 10, 10, 20, 50, 100, 100 and ends with 5000 then 10000 at its 25th rung.
    const Case cases[] = {{0, nullptr},
                          {1, nullptr},
                          {2, nullptr},
                          {3, "New Bet Unlocked: 20"},
                          {4, "New Bet Unlocked: 50"},
                          {6, nullptr},
                          {25, "New Bet Unlocked: 10000"},
                          {26, nullptr},
                          {80, nullptr}};
    LevelUpPopup* p = openNow(1, 0, 0);
    ASSERT_NE(p, nullptr);
    // The line shows when a level's rung is higher than the one before: level 3 goes from 10 to
    // 20, while levels 2 and 6 repeat 10 and 100. Levels 0, 26 and 80 fall outside the 25 rungs,
    // and level 1 has none before it. One popup serves the whole table, so init must also hide a
    // line left visible by the previous case.
    for (const Case& c : cases) {
        p->init(c.level, 0, 0);
        EXPECT_EQ(p->newMaxBetText->activeSelf(), c.line != nullptr) << "level " << c.level;
        if (c.line != nullptr) {
            EXPECT_EQ(p->newMaxBetText->text(), c.line) << "level " << c.level;
        }
    }
}

TEST_F(LevelUpPopupTest, WithoutPowerupsOnlyCoinsAreShownAndPaid) {
    LevelUpPopup* p = openNow(5, 12345, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->coinAmountText->text(), "12,345");
    EXPECT_FALSE(p->powerupPanel->activeSelf());
    w.world.advance(3);
    EXPECT_EQ(user()->Coins(), 1000 + 12345);
    EXPECT_EQ(user()->Powerups(), 2);
    EXPECT_EQ(coinFlights.size(), 1u);
    EXPECT_TRUE(powerupFlights.empty());
}

TEST_F(LevelUpPopupTest, ClosedEarlyStillPaysExactlyOnce) {
    // Coins are reset for each way of closing, so 1,200 always means one payment of 200.
    for (const char* how : {"closeAll", "close button", "destroyed"}) {
        user()->setCoins(1000);
        LevelUpPopup* p = openNow(4, 200, 1);
        ASSERT_NE(p, nullptr) << how;
        // One second in, the bonus is still pending, so the early end itself has to pay it.
        w.world.advance(1.0);
        if (std::string(how) == "closeAll") w.manager->closeAll();
        if (std::string(how) == "close button")
            p->findChild<engine::Button>("Canvas/Root/MainPanel/CloseButton")->click();
        if (std::string(how) == "destroyed") {
            // Torn down with the scene while its bonus is still to come.
            p->destroy();
            w.frame();
        }
        EXPECT_EQ(user()->Coins(), 1200) << how;
        w.world.advance(5);
        // The timers of the closed popup must not pay again when their original moment comes.
        EXPECT_EQ(user()->Coins(), 1200) << how;
        EXPECT_EQ(popup(), nullptr) << how;
    }
}

TEST_F(LevelUpPopupTest, ASecondLevelUpWhileOpenPaysBothAndShowsTheNewLevel) {
    LevelUpPopup* p = openNow(2, 100, 0);
    ASSERT_NE(p, nullptr);
    w.world.advance(1.0);
    // The popup holds one pending bonus at a time, so the first 100 is paid before the new values
    // replace it.
    LevelUpPopup::open(3, 150, 1);
    EXPECT_EQ(popup(), p);
    EXPECT_EQ(user()->Coins(), 1100);  // the first level's bonus, at once
    EXPECT_EQ(p->levelText->text(), "3");
    w.world.advance(2.8);
    // 2.8 seconds after the second opening its bonus has landed too: 1,000 + 100 + 150 = 1,250.
    EXPECT_EQ(user()->Coins(), 1250);
    EXPECT_EQ(user()->Powerups(), 3);
    EXPECT_EQ(closed, 0);  // its four seconds run from the second level-up
    // Brings it to 4.3 seconds after the second opening, past the four seconds and the closing
    // fade.
    w.world.advance(1.5);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(user()->Coins(), 1250);
}

TEST_F(LevelUpPopupTest, KeptPopupIsReusedForTheNextLevelUp) {
    LevelUpPopup* first = openNow(2, 100, 0);
    w.world.advance(4.5);
    ASSERT_EQ(closed, 1);
    LevelUpPopup::open(3, 50, 0);
    // No frame has run since the open, so finding the same object proves that the kept popup was
    // shown directly.
    EXPECT_EQ(popup(), first);  // no load this time
    w.world.advance(3);
    // Each use pays its own bonus: 1,000 + 100 + 50 = 1,150.
    EXPECT_EQ(user()->Coins(), 1150);
}

// Leaves out the fixture so that no popup manager exists. open() then credits the profile
// directly, before it returns and without a frame, and logs a warning. The profile is reset on
// both sides so that its balance does not leak between tests.
TEST(LevelUpPopupWithoutManager, BonusIsStillCredited) {
    UserInfo::resetInstance();
    LogCapture log;
    UserInfo::instance()->setCoins(10);
    LevelUpPopup::open(2, 100, 2);
    EXPECT_EQ(UserInfo::instance()->Coins(), 110);
    EXPECT_EQ(UserInfo::instance()->Powerups(), 4);
    EXPECT_TRUE(log.has(engine::LogLevel::WARN, "without a popup"));
    UserInfo::resetInstance();
}

}  // namespace
