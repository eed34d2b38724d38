/*
 * Runs the game in a simulated world from the loading scene to the lobby and on to a table,
 * checking what happens and in which order. boot() registers both scenes and loads the first; the
 * tests then advance frames until the MainGame root exists or has reached MAIN_LOBBY. From there
 * they open locations, press the back key and pause the application, reading the results from the
 * singletons, the stored preferences, the analytics counts and the recorded activity calls. Login
 * services are scripted as offline.
 */
#include "AppTestFixture.h"

#include "app/GameScenes.h"
#include "engine/widgets/Canvas.h"
#include "keno/KenoGame.h"
#include "locations/MainLobby.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::system::GameScenes;
using velmora::system::GameState;
using velmora::system::LoginManager;
using velmora::system::MainGame;
using velmora::system::PopupManager;
using velmora::system::PostLoginManager;

namespace {

// Two locations are the least that lets a test move the table from one to the other. Both have
// unlock level 1.
MainGame::Content twoRooms() {
    MainGame::Content content;
    content.locations = {LocationContext("Sea of Treasures", Location::SEA_OF_TREASURES, 1, 8),
                         LocationContext("Classic", Location::CLASSIC, 1, 10)};
    return content;
}

// The game as the program starts it: loading scene first, the main scene brought in by it.
class StartupTest : public AppTest {
protected:
    // The main scene has to be registered before any frame runs, because the loading scene brings
    // it in without further help from the test. No MainGame is promised when this returns; callers
    // advance frames until there is one.
    void boot() {
        GameScenes::registerLoadingScene(world, ScriptedLoginServices::offline());
        GameScenes::registerMainScene(world, twoRooms());
        world.loadScene(GameScenes::LOADING_SCENE);
    }
    // Until the root's first frame has run.
    MainGame* bootToLobby() {
        boot();
        // The 600-frame limit keeps a startup that never reaches the lobby from hanging the test.
        // The loop then ends with whatever instance exists, possibly null, so callers assert on
        // the result before using it.
        for (int i = 0; i < 600 && (MainGame::instance() == nullptr ||
                                    MainGame::instance()->state() != GameState::MAIN_LOBBY);
             ++i) {
            world.advanceFrames(1);
        }
        return MainGame::instance();
    }
    const LocationContext& room(Location value) { return MainGame::instance()->getLocationContext(value); }

    std::vector<std::string> order;
};

}  // namespace

TEST_F(StartupTest, TheRootsFirstFrameBuildsTheScreensEntersTheLobbyFinishesLoginThenHandsOver) {
    // Appends to the event's name what already exists or has happened at that moment, so one list
    // of strings pins both the order of events and the state each of them sees. A hook that runs
    // before the table is built, for example, gives a line without " table".
    auto note = [this](const std::string& what) {
        std::string line = what;
        if (IAPManager::instance() != nullptr) line += " store";
        if (MainLobby::instance() != nullptr) line += " lobby";
        if (KenoGame::instance() != nullptr) line += " table";
        if (user().loggedIn()) line += " loggedIn";
        if (LoginManager::instance() != nullptr && LoginManager::instance()->isHiding()) line += " hiding";
        if (PostLoginManager::instance()->state() != PostLoginManager::State::NONE) line += " postLogin";
        order.push_back(line);
    };
    MainGame::HudHooks hooks;
    hooks.createTopHud = [&] { note("createTopHud"); };
    hooks.createBottomHud = [&] { note("createBottomHud"); };
    hooks.resetTopHud = [&] { note("resetTopHud"); };
    hooks.resetBottomHud = [&] { note("resetBottomHud"); };
    hooks.removeBottomHud = [&] { note("removeBottomHud"); };
    MainGame::setHudHooks(hooks);

    boot();
    // Left empty for now, since the first-frame events they listen for are connected only after
    // the root has been found.
    engine::ScopedConnection loggedIn;
    engine::ScopedConnection stateChanged;
    engine::ScopedConnection postLogin(PostLoginManager::instance()->StateChangedEvent,
                                       [&](PostLoginManager::State) { note("postLoginStep"); });
    // Stops as soon as the root exists, while its state is still NONE. That leaves room to connect
    // the listeners below before its first frame raises anything.
    for (int i = 0; i < 600 && MainGame::instance() == nullptr; ++i) world.advanceFrames(1);
    MainGame* game = MainGame::instance();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(PopupManager::instance(), nullptr);
    EXPECT_TRUE(PopupManager::instance()->isDescendantOf(game));
    EXPECT_EQ(game->state(), GameState::NONE);
    stateChanged = engine::ScopedConnection(game->StateChangedEvent, [&](GameState, GameState to) {
        note(std::string("state ") + velmora::system::toString(to));
    });
    loggedIn = engine::ScopedConnection(user().UserLoggedInEvent, [&] { note("loggedIn"); });

    // This single frame has to do the whole startup: screens, HUD hooks, the switch to the lobby
    // and the end of login.
    world.advanceFrames(1);
    EXPECT_EQ(game->state(), GameState::MAIN_LOBBY);
    ASSERT_NE(LoginManager::instance(), nullptr);
    EXPECT_TRUE(LoginManager::instance()->isHiding());
    // Just past one step of the chain, so exactly one "postLoginStep" line is expected.
    world.advance(PostLoginManager::kStepSeconds + 0.05);

    // The suffixes hold the real rules. The HUDs are created after the lobby but before the table,
    // and reset once both exist. The user already counts as logged in when the login event is
    // raised, while the loading screen starts hiding only after it.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "createTopHud store lobby",
                         "createBottomHud store lobby",
                         "resetTopHud store lobby table",
                         "resetBottomHud store lobby table",
                         "state MAIN_LOBBY store lobby table",
                         "loggedIn store lobby table loggedIn",
                         "postLoginStep store lobby table loggedIn hiding postLogin",
                     }));
    EXPECT_EQ(user().Logins(), 1);
}

TEST_F(StartupTest, ThePostLoginChainRunsToTheEndAndTheLoadingScreenStaysHidden) {
    ASSERT_NE(bootToLobby(), nullptr);
    world.advance(5);
    EXPECT_TRUE(PostLoginManager::instance()->Complete());
    // The loading screen object outlives the scene change, so it is asked whether it shows rather
    // than expected to be gone.
    ASSERT_NE(LoginManager::instance(), nullptr);
    EXPECT_FALSE(LoginManager::instance()->isShowing());
}

TEST_F(StartupTest, OpeningALocationSwitchesToTheTableOnceAndReopeningItDoesNothing) {
    MainGame* game = bootToLobby();
    ASSERT_NE(game, nullptr);
    // Lets the startup settle first, so that the listener below records just what the calls in
    // this test cause.
    world.advance(2);
    std::vector<std::pair<GameState, GameState>> changes;
    engine::ScopedConnection c(game->StateChangedEvent,
                               [&](GameState from, GameState to) { changes.emplace_back(from, to); });

    // The switch takes effect within the call: state, table, stored location and analytics are all
    // checked before another frame runs.
    game->startKenoGame(room(Location::CLASSIC));
    ASSERT_NE(KenoGame::instance(), nullptr);
    EXPECT_EQ(game->state(), GameState::IN_GAME);
    EXPECT_EQ(KenoGame::instance()->currentLocation()->location(), Location::CLASSIC);
    EXPECT_EQ(prefs.getInt(MainGame::LAST_LOCATION_KEY, -1), static_cast<int>(Location::CLASSIC));
    EXPECT_EQ(analytics->count("Location_Loaded"), 1u);
    EXPECT_FALSE(MainLobby::instance()->mainCanvas->enabled());

    // The popup is a probe. A real change of location closes open popups, so one that survives
    // shows that the repeated call returned without doing the switch again.
    velmora::system::ErrorPopup::showMessage("Title", "Still here");
    world.advanceFrames(2);
    ASSERT_EQ(PopupManager::instance()->openPopups().size(), 1u);

    // The same location again: no state event, no popup closed, no second initialisation.
    game->startKenoGame(room(Location::CLASSIC));
    world.advanceFrames(1);
    EXPECT_EQ(PopupManager::instance()->openPopups().size(), 1u);
    EXPECT_EQ(analytics->count("Location_Loaded"), 1u);

    // Another location at the table: still IN_GAME, but the table and "lastLocation" follow it.
    game->startKenoGame(room(Location::SEA_OF_TREASURES));
    world.advance(1);
    EXPECT_TRUE(PopupManager::instance()->openPopups().empty());
    EXPECT_EQ(analytics->count("Location_Loaded"), 2u);
    EXPECT_EQ(KenoGame::instance()->currentLocation()->location(), Location::SEA_OF_TREASURES);
    EXPECT_EQ(prefs.getInt(MainGame::LAST_LOCATION_KEY, -1), static_cast<int>(Location::SEA_OF_TREASURES));
    // Three calls give one entry: the repeat does nothing, and moving from CLASSIC to
    // SEA_OF_TREASURES stays within IN_GAME.
    EXPECT_EQ(changes,
              (std::vector<std::pair<GameState, GameState>>{{GameState::MAIN_LOBBY, GameState::IN_GAME}}));

    game->switchState(GameState::MAIN_LOBBY);
    EXPECT_TRUE(MainLobby::instance()->mainCanvas->enabled());
}

TEST_F(StartupTest, TheBackKeySendsTheAppAwayFromTheLobbyOnlyAndNoPressIsLost) {
    MainGame* game = bootToLobby();
    ASSERT_NE(game, nullptr);

    // 100 fps frames: most of them run no physics step at all.
    for (int frame = 0; frame < 10; ++frame) {
        // Cleared for each press, so a press handled late is missing from its own round and shows
        // up as an extra pair in the next.
        activity.calls.clear();
        world.input().queueKeyDown(engine::Key::BACK);
        world.tick(0.01);
        world.tick(0.01);
        world.tick(0.01);
        EXPECT_EQ(activity.calls, (std::vector<std::string>{"moveTaskToBack", "finish"}))
            << "press " << frame;
    }

    // A long frame runs several physics steps; the press still counts once.
    activity.calls.clear();
    world.input().queueKeyDown(engine::Key::BACK);
    world.tick(0.1);
    EXPECT_EQ(activity.calls, (std::vector<std::string>{"moveTaskToBack", "finish"}));

    activity.calls.clear();
    // At the table the key must not reach the activity. The 0.2 seconds are well beyond the 0.03
    // each press had in the lobby, so late handling would be caught too.
    game->startKenoGame(room(Location::CLASSIC));
    world.input().queueKeyDown(engine::Key::BACK);
    world.advance(0.2);
    EXPECT_TRUE(activity.calls.empty());
    EXPECT_EQ(game->state(), GameState::IN_GAME);
}

TEST_F(StartupTest, PausingAfterLoginSavesTheProfileAndResumingDoesNothing) {
    ASSERT_NE(bootToLobby(), nullptr);
    ASSERT_TRUE(user().loggedIn());
    user().setCoins(777);
    const int plays = user().Plays();
    // Removes what login may have stored, so the text read back below can only come from the
    // pause.
    prefs.deleteKey(velmora::data::UserInfo::kUserInfoKey);

    world.setApplicationPaused(true);
    // Plays are compared with the count taken earlier: the pause adds one, and resuming adds none.
    EXPECT_EQ(user().Plays(), plays + 1);
    const std::string saved = prefs.getString(velmora::data::UserInfo::kUserInfoKey);
    EXPECT_NE(saved.find("\"coins\":777"), std::string::npos) << saved;

    world.setApplicationPaused(false);
    EXPECT_EQ(user().Plays(), plays + 1);
}

TEST_F(StartupTest, PausingBeforeLoginLeavesTheStoredProfileAlone) {
    boot();
    // Makes the root directly and runs no frame, because its first frame would finish the login.
    world.instantiate<MainGame>(twoRooms());
    ASSERT_FALSE(user().loggedIn());
    world.setApplicationPaused(true);
    // A save at this point would put a profile that has not logged in over the stored one.
    EXPECT_FALSE(prefs.hasKey(velmora::data::UserInfo::kUserInfoKey));
    EXPECT_EQ(user().Plays(), 0);
}
