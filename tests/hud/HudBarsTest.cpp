/*
 * Tests the top and bottom bars as a whole: how they are built, hidden and shown again, and how
 * they pass work on to other parts. Fly-to calls, store taps and bar creation go through static
 * hooks, which the tests fill with recorders or clear to see the fallback. The bars are
 * singletons, so hiding keeps the instance and its counters, and showing must bring the same
 * object back. The application test lets MainGame choose the visible bars from its state, and the
 * level-up test follows a bonus from the popup through the effects to the counters.
 */
#include "hud/HudTestSupport.h"

#include "app/MainGame.h"
#include "engine/widgets/Canvas.h"
#include "hud/HelpButton.h"
#include "hud/HomeButton.h"
#include "hud/HudBars.h"
#include "hud/LevelUpPopup.h"
#include "hud/SettingsPopup.h"

#include <optional>
#include <tuple>

using velmora::system::GameState;
using velmora::system::MainGame;
using velmora::system::PopupId;

namespace {

// One recorded fly-to call. The source pointer is not owned and serves only for identity checks.
struct Flight {
    TopHud::PlosionType type;
    engine::Object* from;
    int amount;
};

class HudBarsTest : public HudTest {
protected:
    HudBarsTest() {
        // The hook captures this fixture. The base destructor clears it before the base's world is
        // torn down, so no late effect can reach flights after it is gone.
        TopHud::setPlosionHook([this](TopHud::PlosionType type, engine::Object* from, int amount) {
            flights.push_back({type, from, amount});
        });
    }
    // The hooks are static, so those set by HudBars::install would otherwise stay in place for
    // later tests.
    ~HudBarsTest() override { MainGame::setHudHooks({}); }

    std::vector<Flight> flights;
};

TEST_F(HudBarsTest, TheTopBarIsBuiltOnceWithItsNamedWidgets) {
    TopHud::remove();  // nothing to hide yet
    EXPECT_EQ(TopHud::instance(), nullptr);
    TopHud* hud = createTopHud();
    ASSERT_NE(hud, nullptr);
    // A second create must keep the existing bar, or the pointers taken from the first would
    // dangle.
    TopHud::create();
    EXPECT_EQ(TopHud::instance(), hud);
    EXPECT_EQ(hud->name(), "TopHud");

    const std::pair<const char*, engine::Object*> named[] = {
        {"CoinDisplay", hud->coinDisplay},   {"PowerupDisplay", hud->powerupDisplay},
        {"LevelDisplay", hud->levelDisplay}, {"HomeButton", hud->homeButton},
        {"HelpButton", hud->helpButton},
    };
    for (const auto& [name, object] : named) {
        ASSERT_NE(object, nullptr) << name;
        // The lookup by name has to return the very object the field holds, which also catches a
        // second widget with the same name being found first.
        EXPECT_EQ(w.world.findByName(name), object) << name;
        EXPECT_TRUE(object->isDescendantOf(hud)) << name;
    }
    EXPECT_NE(hud->particlePlosions, nullptr);
    EXPECT_NE(hud->collectButtonSlot, nullptr);
    EXPECT_NE(hud->piggyButtonSlot, nullptr);
    // Across the top of the 2208 × 1242 canvas.
    const engine::Object* bar = hud->coinDisplay->parent();
    EXPECT_NEAR(bar->rectSize().x, 2208, 1e-3);
    EXPECT_NEAR(bar->rectSize().y, TopHud::kBarHeight, 1e-3);
    // The bar's local origin lies on its top edge, so it maps to the canvas height of 1242.
    EXPECT_NEAR(bar->localToWorld().apply({0, 0}).y, 1242, 1e-3);
}

TEST_F(HudBarsTest, BarsAreHiddenAndShownWithoutLosingTheirCounters) {
    TopHud::resetHud();
    BottomHud::resetHud();
    w.frame();
    TopHud* top = TopHud::instance();
    BottomHud* bottom = BottomHud::instance();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->name(), "BottomHud");
    EXPECT_TRUE(top->isShown());
    EXPECT_TRUE(bottom->isShown());
    settle();

    TopHud::remove();
    BottomHud::remove();
    EXPECT_FALSE(top->isShown());
    EXPECT_FALSE(bottom->isShown());
    EXPECT_FALSE(top->mainCanvas->enabled());
    user()->setCoins(800);  // counters follow the profile while hidden
    TopHud::resetHud();
    BottomHud::resetHud();
    EXPECT_EQ(TopHud::instance(), top);
    EXPECT_EQ(BottomHud::instance(), bottom);
    EXPECT_TRUE(top->isShown());
    EXPECT_TRUE(bottom->isShown());
    // No frame runs after the change. A drop from 1,000 to 800 is shown without counting, so the
    // text must already be right when the bar comes back.
    EXPECT_EQ(top->coinDisplay->amountText->text(), "800");
}

TEST_F(HudBarsTest, TheApplicationShowsBothBarsInTheLobbyAndOnlyTheTopOneAtTheTable) {
    // Fills the MainGame hooks that are called just below, so it has to come first.
    HudBars::install();
    MainGame game;
    MainGame::hudHooks().createTopHud();
    MainGame::hudHooks().createBottomHud();
    ASSERT_NE(TopHud::instance(), nullptr);
    ASSERT_NE(BottomHud::instance(), nullptr);

    struct Step {
        GameState state;
        bool top;
        bool bottom;
    };
    // The lobby appears twice to prove that the bottom bar returns after the table has hidden it.
    for (const Step& step : {Step{GameState::MAIN_LOBBY, true, true}, Step{GameState::IN_GAME, true, false},
                             Step{GameState::MAIN_LOBBY, true, true}}) {
        game.switchState(step.state);
        w.frame();
        EXPECT_EQ(TopHud::instance()->isShown(), step.top) << toString(step.state);
        EXPECT_EQ(BottomHud::instance()->isShown(), step.bottom) << toString(step.state);
    }
}

TEST_F(HudBarsTest, FlyToCallsReachTheInstalledEffectsWithTheirKind) {
    TopHud* hud = createTopHud();
    engine::Object from("Source");
    hud->showCoinPlosion(&from, 100);
    hud->showBonusCoinPlosion(&from, 20);
    hud->showPowerupPlosion(&from, 2);
    hud->showWinningsPlosion(&from, 600);
    ASSERT_EQ(flights.size(), 4u);
    const TopHud::PlosionType kinds[] = {TopHud::PlosionType::COIN, TopHud::PlosionType::BONUS_COIN,
                                         TopHud::PlosionType::POWERUP, TopHud::PlosionType::WINNINGS};
    const int amounts[] = {100, 20, 2, 600};
    // Flights are recorded in call order, so each index pairs one call above with its kind and
    // amount.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(flights[i].type, kinds[i]);
        EXPECT_EQ(flights[i].from, &from);
        EXPECT_EQ(flights[i].amount, amounts[i]);
    }

    TopHud::setPlosionHook(nullptr);
    LogCapture log;
    // With no hook the call leaves just a DEBUG line. The minimum level is lowered so the capture
    // sees it, then put back to INFO for the tests that follow.
    engine::Log::setMinimumLevel(engine::LogLevel::DEBUG);
    hud->showWinningsPlosion(&from, 5);
    engine::Log::setMinimumLevel(engine::LogLevel::INFO);
    EXPECT_TRUE(log.has(engine::LogLevel::DEBUG, "WINNINGS fly-to of 5"));
}

TEST_F(HudBarsTest, TheLevelUpBonusFliesToTheCountersAndIsCreditedOnce) {
    TopHud* hud = createTopHud();
    settle();
    LevelUpPopup::open(3, 100, 1);
    w.frame();
    auto* popup = w.manager->getOpenPopup<LevelUpPopup>(PopupId::LEVEL_UP);
    ASSERT_NE(popup, nullptr);
    w.world.advance(2.0);
    EXPECT_TRUE(flights.empty());  // the level is on screen first
    // Three seconds in all: the flights start somewhere between 2 and 3 seconds, once the level
    // has given way to the amounts.
    w.world.advance(1.0);
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].type, TopHud::PlosionType::COIN);
    EXPECT_EQ(flights[0].from, popup->coinPlosionPoint);
    EXPECT_EQ(flights[0].amount, 100);
    EXPECT_EQ(flights[1].type, TopHud::PlosionType::POWERUP);
    EXPECT_EQ(flights[1].from, popup->powerupPlosionPoint);
    EXPECT_EQ(flights[1].amount, 1);

    w.world.advance(5.0);
    // The profile starts at 1,000 coins and 3 powerups, so one credit of 100 and 1 gives 1,100 and
    // 4. A second credit would show up here.
    EXPECT_EQ(user()->Coins(), 1100);
    EXPECT_EQ(user()->Powerups(), 4);
    EXPECT_EQ(flights.size(), 2u);
    EXPECT_EQ(hud->coinDisplay->amountText->text(), "1,100");
    EXPECT_EQ(hud->powerupDisplay->amountText->text(), "4");
}

TEST_F(HudBarsTest, CounterTapsOpenTheStoreOnTheirPage) {
    TopHud* hud = createTopHud();
    {
        // The inner block limits the capture to the tap made before a hook is set, which only logs
        // a warning naming the page.
        LogCapture log;
        hud->coinDisplay->click();
        EXPECT_TRUE(log.has(engine::LogLevel::WARN, "store not opened on the COINS page"));
    }
    std::vector<OutOfPopup::DisplayPage> pages;
    TopHud::setOpenStoreHook([&pages](OutOfPopup::DisplayPage page) { pages.push_back(page); });
    hud->coinDisplay->click();
    hud->powerupDisplay->click();
    EXPECT_EQ(pages, (std::vector<OutOfPopup::DisplayPage>{OutOfPopup::DisplayPage::COINS,
                                                           OutOfPopup::DisplayPage::POWERUPS}));
}

TEST_F(HudBarsTest, TheHelpButtonOpensTheSettingsScreen) {
    TopHud* hud = createTopHud();
    hud->helpButton->click();
    // The settings popup is looked up after a frame, which gives it time to load.
    w.frame();
    EXPECT_NE(w.manager->getOpenPopup<SettingsPopup>(PopupId::SETTINGS), nullptr);
}

}  // namespace
