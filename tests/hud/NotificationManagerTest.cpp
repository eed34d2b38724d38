/*
 * Runs the notification queue against a real table, popups and daily goals, with a fake server
 * behind the web services. Tests make goals ready or raise badge events; the manager queues a
 * notice for each, shows them one at a time and raises NotificationShownEvent, which the fixture
 * records with its text, time and table state. Other tests follow the pending flags and the
 * broadcast requests made on returning to the lobby. The start-up chain has to be complete before
 * notices can appear, so the setup forces it there before it creates the manager.
 */
#include "keno/KenoGameFixture.h"

#include "app/MainGame.h"
#include "app/PostLoginManager.h"
#include "engine/platform/FakeHttpClient.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalsPopup.h"
#include "hud/AchievementNotification.h"
#include "hud/GoalNotification.h"
#include "hud/NotificationManager.h"
#include "locations/AchievementsPopup.h"
#include "online/SupportCenterPopup.h"
#include "online/VelmoraWebServices.h"
#include "ui/ErrorPopup.h"
#include "util/EventsLog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using velmora::system::GameState;
using velmora::system::MainGame;
using velmora::system::PopupId;
using velmora::system::PostLoginManager;
using Slot = DailyGoalContext::ObjectiveIndex;

namespace {

// One record per shown notice, taken inside the event. Time and table state are copied at that
// moment because both have moved on by the time a test looks at them.
struct Shown {
    NotificationType type;
    std::string text;
    double at;
    KenoGameState tableState;
};

// The table with an application root, a finished start-up chain, a level-5 player with three goals
// of the day, and the notification queue under test.
class NotificationManagerTest : public KenoGameTest {
protected:
    void SetUp() override {
        KenoGameTest::SetUp();
        // A fresh service instance gets the fake client before the game root is built, so requests
        // made through it are answered in the process, with success unless a test holds the
        // responses.
        VelmoraWebServices::resetInstance();
        VelmoraWebServices::instance()->setHttpClient(&http);
        http.setHandler([](const engine::HttpRequest&) {
            return engine::FakeHttpClient::finished(200, R"({"success":true})");
        });
        PostLoginManager::resetInstance();
        MainGame::Content content;
        content.locations = {classicRoom(), grove()};
        game = std::make_unique<MainGame>(content);
        game->switchState(GameState::MAIN_LOBBY);
        // Notices are held back while the start-up chain runs, so without this jump to COMPLETE
        // the tests would wait on an empty screen.
        PostLoginManager::instance()->switchState(PostLoginManager::State::COMPLETE);
        user().setLevel(5);
        user().setLoggedIn(true);
        user().setCoins(100000);

        goals()->setDailyGoals({goal("spin2", "spin", 2, Slot::GENERAL_1),
                                goal("bet3", "bet", 3, Slot::GENERAL_2),
                                goal("win4", "win", 4, Slot::GENERAL_3)});
        goals()->load();

        // setSink hands back the previous sink, which is kept for TearDown. Debug lines are
        // collected here for countLines; warnings and errors go to a separate list.
        debugSink = engine::Log::setSink([this](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::DEBUG) debugLines.emplace_back(text);
            if (level >= engine::LogLevel::WARN) logged.emplace_back(text);
        });
        // The level has to be lowered to DEBUG as well, or the lines that countLines looks for
        // could be filtered out before they reach the sink.
        engine::Log::setMinimumLevel(engine::LogLevel::DEBUG);
        notifications = world.instantiate<NotificationManager>();
        world.advanceFrames(1);
        shownConnection =
            engine::ScopedConnection(notifications->NotificationShownEvent, [this](const INotification& n) {
                shown.push_back(
                    {n.GetNotificationType(), n.notificationText(), world.time().time, table->state()});
            });
    }
    void TearDown() override {
        // The handler and the log sink both capture this fixture, so they are detached first,
        // before the objects they use are taken down.
        shownConnection.disconnect();
        engine::Log::setSink(debugSink);
        engine::Log::setMinimumLevel(engine::LogLevel::INFO);
        game.reset();
        PostLoginManager::resetInstance();
        // The service was given a pointer to the fixture's own client, so it is reset while that
        // client still exists.
        VelmoraWebServices::resetInstance();
        KenoGameTest::TearDown();
    }

    // The notice text fills {x} with the target: a goal with target 2 reads "Do it 2 times".
    static DailyGoalContext goal(const char* id, const char* trait, int target, Slot slot) {
        DailyGoalContext g(id, trait, target, slot);
        g.setDescription(std::string("Do it {x} times"));
        return g;
    }
    // Needs level 7, two above the test player's level 5. Its one achievement has steps at 1, 5,
    // 10 and 20, so a count of 1 earns the first rank, BRONZE.
    static LocationContext grove() {
        LocationContext room("Old Grove", Location::OLD_GROVE, 7);
        room.setAchievements(
            {AchievementContext("Tree Hugger", "Grow a tree", {1, 5, 10, 20}, "grove_grow")});
        return room;
    }
    static DailyGoalManager* goals() { return DailyGoalManager::instance(); }
    // Reports what is left of the goal's target.
    void makeReady(const char* trait) {
        // Reporting exactly the remainder makes the goal ready in a single call: target 4 with no
        // progress reports 4. A trait that matches no goal changes nothing.
        for (const DailyGoalContext& g : goals()->dailyGoals()) {
            if (g.trait() == trait)
                goals()->tryCompleteGoal(trait, Location::NONE, g.progressToComplete() - g.currentProgress());
        }
    }
    void earnBadge() {
        const LocationContext room = grove();
        // The count is stored first, so that anyone reading the player's data during the event
        // already finds the new rank. The event is raised by hand, without playing a round.
        user().setAchievement("grove_grow", 1);
        user().AchievementLevelUpEvent.raise(room, room.achievements().front());
    }
    // Null when nothing is up or when the notice is not a sliding one. panelX() does not check for
    // that, so call it only while a slider is on screen.
    SlideInNotification* onScreen() const {
        return dynamic_cast<SlideInNotification*>(notifications->showingNotification());
    }
    float panelX() const { return onScreen()->_notifRect->localPosition().x; }
    // Counts every matching request since the setup, so tests compare running totals: 1 after the
    // first check, 2 after the next.
    std::size_t broadcastChecks() const {
        const auto sent = http.requests();
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const auto& r) {
            return r.request.url.find("broadcasts") != std::string::npos;
        }));
    }
    void touchScreen() {
        // Press and release fall in separate frames, so the input is seen as a touch that begins
        // and then ends.
        world.input().pointerDown({2000, 100});
        world.advanceFrames(1);
        world.input().pointerUp({2000, 100});
        world.advanceFrames(1);
    }
    // Matches whole lines only; a line that merely contains the text does not count.
    std::size_t countLines(const std::string& text) const {
        return static_cast<std::size_t>(std::count(debugLines.begin(), debugLines.end(), text));
    }

    engine::FakeHttpClient http{world.dispatcher()};
    std::unique_ptr<MainGame> game;
    NotificationManager* notifications = nullptr;
    std::vector<Shown> shown;
    engine::ScopedConnection shownConnection;
    engine::Log::Sink debugSink;
    std::vector<std::string> debugLines;
};

}  // namespace

TEST_F(NotificationManagerTest, NoticesShowOneAtATimeForTheirTimeAndATouchSendsOneOutAtOnce) {
    makeReady("spin");
    earnBadge();
    makeReady("bet");
    ASSERT_EQ(shown.size(), 1u);
    // The count includes the notice on screen: one showing and two waiting make 3.
    EXPECT_EQ(notifications->queuedCount(), 3u);
    EXPECT_EQ(shown[0].type, NotificationType::DAILY_GOAL_PROGRESS);
    EXPECT_EQ(shown[0].text, "Do it 2 times");

    // In from the left over a second, out four seconds later over half a second.
    EXPECT_FLOAT_EQ(panelX(), -320);
    world.advance(1.05);
    EXPECT_FLOAT_EQ(panelX(), 320);
    EXPECT_TRUE(onScreen()->clickWatcherEnabled());
    // At 5.05 s the first notice is sliding out but still holds the screen. The next one starts at
    // 1 + 4 + 0.5 = 5.5 s, which the following 0.6 s step passes.
    world.advance(4.0);
    EXPECT_EQ(shown.size(), 1u);
    world.advance(0.6);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].type, NotificationType::ACHIEVEMENT_LEVEL);
    EXPECT_EQ(shown[1].text, "Tree Hugger BRONZE");
    EXPECT_NEAR(shown[1].at - shown[0].at, 5.5, 0.05);

    // Touching anywhere once the badge is in sends it out at once; the last goal follows.
    world.advance(1.05);
    EXPECT_FLOAT_EQ(panelX(), AchievementNotification::SHOWING_X_POS);
    // The touch comes about 1.2 s after the badge appeared. With the half-second exit the next
    // notice starts near 1.7 s, inside the 2 s bound below.
    touchScreen();
    world.advance(0.55);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, "Do it 3 times");
    EXPECT_LT(shown[2].at - shown[1].at, 2.0);  // 1 s in, 0.5 s out, against 5.5 s untouched

    // Longer than one complete 5.5 s showing, so the last notice has left and the queue must be
    // empty.
    world.advance(6);
    EXPECT_EQ(notifications->queuedCount(), 0u);
    EXPECT_FALSE(notifications->showingSlider());
}

TEST_F(NotificationManagerTest, LowLevelPlayersAreSparedTheNoticesTheyAreTooNewFor) {
    struct Case {
        int level;
        bool badge;
        bool shows;
    };
    // Both kinds start at level 3. Each is tried one level below, where it must be refused, and at
    // the limit, where it must show.
    for (const Case& c :
         {Case{2, true, false}, Case{3, true, true}, Case{2, false, false}, Case{3, false, true}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.badge ? " badge" : " goal"));
        shown.clear();
        // The goal is drawn afresh on each pass; one completed by an earlier pass would have no
        // progress left to report.
        goals()->setDailyGoals({goal("spin2", "spin", 2, Slot::GENERAL_1)});
        user().setLevel(c.level);
        if (c.badge)
            earnBadge();
        else
            makeReady("spin");
        EXPECT_EQ(shown.size(), c.shows ? 1u : 0u);
        // A notice that is not for this player leaves the queue at once.
        if (!c.shows) {
            EXPECT_EQ(notifications->queuedCount(), 0u);
        }
        // Lets a shown notice run out, so the next case starts with an empty queue.
        world.advance(6);
        EXPECT_EQ(notifications->queuedCount(), 0u);
    }
}

TEST_F(NotificationManagerTest, APopupHoldsNoticesBackUntilHalfASecondAfterItCloses) {
    velmora::system::ErrorPopup::showMessage("Hello", "A popup");
    world.advanceFrames(2);
    ASSERT_TRUE(popups->isAnyGamePopupOpenAndActive());
    makeReady("spin");
    world.advance(3);
    EXPECT_TRUE(shown.empty());
    // The notice is held, not dropped: it still counts as queued after three seconds behind the
    // popup.
    EXPECT_EQ(notifications->queuedCount(), 1u);

    // The closing time comes from the event, not from the call to close(), because the half second
    // is measured from there. The value -1 marks an event that never came and fails the check
    // below.
    double closedAt = -1;
    engine::ScopedConnection closed(popups->PopupClosedEvent, [&](int) { closedAt = world.time().time; });
    popups->openPopups().back()->close();
    world.advance(3);
    ASSERT_GE(closedAt, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].at - closedAt, 0.5, 0.05);
}

TEST_F(NotificationManagerTest, NoNoticeStartsWhileTheTablePaysAWinOrRunsABonusGame) {
    game->switchState(GameState::IN_GAME);
    open(bonusRoom());
    allBallsRed();
    pick({5, 15, 25, 35, 45});
    forceNextWin(0.5f);  // one red pick: the bonus game
    std::vector<KenoGameState> readiedIn;
    // The goals are made ready from inside the state change, so each notice arrives just as the
    // table enters a state in which none may start.
    engine::ScopedConnection readyDuring(table->KenoGameStateChangedEvent, [&](KenoGameState s) {
        if (s == KenoGameState::CHECK_MINI_GAME) makeReady("spin");
        if (s == KenoGameState::AWARD_WINNINGS) makeReady("bet");
    });
    ASSERT_TRUE(playRound());
    EXPECT_EQ(TinyBonusGame::opened, 1);
    // Enough for the bonus game to end and for both notices to follow; two full showings alone
    // take 11 s.
    world.advance(20);
    ASSERT_EQ(shown.size(), 2u);
    for (const Shown& s : shown) {
        // The recorded state is the one at the moment the notice appeared, so this holds for the
        // start of each notice, whatever the table did afterwards.
        EXPECT_NE(s.tableState, KenoGameState::CHECK_MINI_GAME) << s.text;
        EXPECT_NE(s.tableState, KenoGameState::AWARD_WINNINGS) << s.text;
    }
}

TEST_F(NotificationManagerTest, ANoticeUpWhenTheRoundPaysBigMakesWayForTheOverlay) {
    game->switchState(GameState::IN_GAME);
    open(classicRoom());
    noRedBalls();
    pick({1, 2, 3, 4, 5});
    forceNextWin(8);
    table->play();
    // The goal becomes ready while the balls are still being drawn, so its notice is already up
    // when the win is paid.
    makeReady("spin");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tableState, KenoGameState::PLAYING);
    // Stops on the first frame of the payout. The cap of 3600 frames turns a stuck round into a
    // failed assertion instead of an endless loop.
    for (int frame = 0; frame < 60 * 60 && table->state() != KenoGameState::AWARD_WINNINGS; ++frame)
        world.advanceFrames(1);
    ASSERT_EQ(table->state(), KenoGameState::AWARD_WINNINGS);
    // Guards the premise: if the forced multiplier no longer counted as a big win, the checks
    // below would test nothing.
    ASSERT_TRUE(KenoPayouts::isBigWin(table->currentPayout(), table->currentBetAmount()));
    ASSERT_NE(onScreen(), nullptr);
    // A disabled click watcher shows that the notice is already on its way out. The 0.6 s that
    // follow cover its half-second exit.
    EXPECT_FALSE(onScreen()->clickWatcherEnabled());
    world.advance(0.6);
    EXPECT_EQ(notifications->queuedCount(), 0u);
    EXPECT_TRUE(finishRound());
}

TEST_F(NotificationManagerTest, TheGoalNoticeShowsTheGoalAsItIsWhenItsTurnComes) {
    // On screen: the ready look, the bar filling from one step short.
    makeReady("win");
    auto* first = dynamic_cast<GoalNotification*>(onScreen());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->_completePanel->activeSelf());
    EXPECT_FALSE(first->_incompletePanel->activeSelf());
    // The bar starts at (4 - 1) / 4 = 0.75 although all four steps were reported at once, so the
    // player sees the last step being filled.
    EXPECT_FLOAT_EQ(first->progressBarAmount(), 0.75f);
    world.advance(1.6);
    EXPECT_FLOAT_EQ(first->progressBarAmount(), 1.0f);

    // Waiting: one turned in meanwhile, and one whose day was replaced by a new draw, show nothing.
    makeReady("spin");
    makeReady("bet");
    ASSERT_EQ(notifications->queuedCount(), 3u);
    // Claiming the goal while its notice waits makes that notice out of date.
    goals()->claimCompleteDailyGoal(*goals()->findGoal(Slot::GENERAL_1, "spin2"));
    std::vector<DailyGoalContext> nextDay = goals()->dailyGoals();
    // The replacement keeps the slot, trait and target but has a new id and no progress. A lookup
    // by slot or trait alone would find the wrong goal.
    nextDay[1] = goal("other", "bet", 3, Slot::GENERAL_2);
    goals()->setDailyGoals(nextDay);
    world.advance(6);
    // The count stays at 1 while the queue empties, so both waiting notices were discarded at
    // their turn without being shown.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(notifications->queuedCount(), 0u);
}

TEST_F(NotificationManagerTest, TappingANoticeOpensItsScreenAndBadgesEarnedThereMakeNone) {
    makeReady("spin");
    world.advance(1.05);
    // This click goes to the panel itself and opens a screen, unlike a touch elsewhere, which only
    // sends the notice out.
    onScreen()->_notifRect->click();
    world.advanceFrames(2);
    EXPECT_TRUE(popups->isPopupOpenAndActive(PopupId::DAILY_GOALS));
    popups->closeAll();
    // Lets the first notice leave completely, so the badge below is shown at once.
    world.advance(7);

    earnBadge();
    ASSERT_NE(onScreen(), nullptr);
    world.advance(1.05);
    onScreen()->_notifRect->click();
    world.advanceFrames(2);
    auto* screen = popups->getOpenPopup<AchievementsPopup>(PopupId::ACHIEVEMENTS);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->locationContext().location(), Location::OLD_GROVE);

    world.advance(7);
    const std::size_t before = shown.size();
    earnBadge();
    // With the achievements screen open, a new badge is neither queued nor flagged for the next
    // lobby visit.
    EXPECT_EQ(notifications->queuedCount(), 0u);
    EXPECT_EQ(notifications->notifFlags() & NotificationManager::ACHIEVEMENTS, 0);
    screen->close();
    // Closing the screen and waiting proves that the badge was dropped and not merely postponed.
    world.advance(7);
    EXPECT_EQ(shown.size(), before);
}

TEST_F(NotificationManagerTest, TheWayBackToTheLobbyOrTheAppChecksBroadcastsOnce) {
    game->switchState(GameState::IN_GAME);
    // The setup entered the lobby before the manager existed, so the count starts at zero.
    EXPECT_EQ(broadcastChecks(), 0u);
    // The home button asks as well; the two make one request.
    game->switchState(GameState::MAIN_LOBBY);
    user().checkBroadcasts();
    world.advanceFrames(2);
    EXPECT_EQ(broadcastChecks(), 1u);

    notifications->onApplicationPause(true);
    // Passing false means the app is back in front. In the lobby that asks for broadcasts again.
    notifications->onApplicationPause(false);
    world.advanceFrames(2);
    EXPECT_EQ(broadcastChecks(), 2u);

    game->switchState(GameState::IN_GAME);
    // The same return to the app at the table adds no request, so the total stays at 2.
    notifications->onApplicationPause(false);
    world.advanceFrames(2);
    EXPECT_EQ(broadcastChecks(), 2u);

    velmora::system::ErrorPopup::showMessage("x", "y");
    world.advanceFrames(2);
    EXPECT_EQ(broadcastChecks(), 2u);
}

TEST_F(NotificationManagerTest, WhileTheStartUpChainRunsNothingShowsAndTheLobbyAsksNothing) {
    // A fresh chain has not completed. The manager is rebuilt as well, so that it starts up
    // against this chain and not the finished one.
    PostLoginManager::resetInstance();
    notifications->destroy();
    world.advanceFrames(1);
    notifications = world.instantiate<NotificationManager>();
    world.advanceFrames(1);
    // Assigning a new connection releases the one to the destroyed manager; without it nothing
    // would be recorded from the new one.
    shownConnection = engine::ScopedConnection(notifications->NotificationShownEvent, [this](
                                                                                          const INotification&
                                                                                              n) {
        shown.push_back({n.GetNotificationType(), n.notificationText(), world.time().time, table->state()});
    });

    makeReady("spin");
    game->switchState(GameState::IN_GAME);
    game->switchState(GameState::MAIN_LOBBY);
    world.advance(1);
    EXPECT_EQ(broadcastChecks(), 0u);
    EXPECT_EQ(notifications->notifFlags(), NotificationManager::NONE);
    EXPECT_TRUE(shown.empty());

    // Runs the chain to its end. The goal made ready earlier then shows, so it was kept waiting
    // all this time.
    PostLoginManager::instance()->Execute();
    world.advance(2);
    ASSERT_TRUE(PostLoginManager::instance()->Complete());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(NotificationManagerTest, LobbyChecksRunInOrderAndWaitForTheBroadcastCheck) {
    // The broadcast check waits for an answer the test gives later.
    http.setHoldResponses(true);
    game->switchState(GameState::IN_GAME);
    // The event carries level 7, the level at which the grove opens, and so sets NEW_LOCATION.
    // Both flags gather at the table and are worked off in the lobby.
    user().LevelUpEvent.raise(7);
    earnBadge();
    ASSERT_EQ(notifications->notifFlags(),
              NotificationManager::NEW_LOCATION | NotificationManager::ACHIEVEMENTS);
    // Drops the lines logged so far, so the counts below cover the lobby visit alone.
    debugLines.clear();
    game->switchState(GameState::MAIN_LOBBY);
    world.advanceFrames(2);
    // The new-location check has run and cleared its flag, while the achievement check stays
    // pending behind the unanswered broadcast request.
    EXPECT_EQ(notifications->notifFlags(), NotificationManager::ACHIEVEMENTS);
    EXPECT_EQ(broadcastChecks(), 1u);
#ifdef KENO_DEBUG_LOG
    // These lines are expected only in builds with KENO_DEBUG_LOG; the flag checks around them
    // hold in every build.
    EXPECT_EQ(countLines("NEW LOCATION UNLOCKED at level 7: Old Grove"), 1u);
    EXPECT_EQ(countLines("Skipping Notification: Achievement (Old Grove) - Rank (BRONZE)"), 0u);
#endif
    // The answer arrives now, and the achievement check that waited for it runs and clears the
    // last flag.
    http.releaseAll();
    world.advanceFrames(2);
    EXPECT_EQ(notifications->notifFlags(), NotificationManager::NONE);
#ifdef KENO_DEBUG_LOG
    EXPECT_EQ(countLines("Skipping Notification: Achievement (Old Grove) - Rank (BRONZE)"), 1u);
#endif
    // Only the line: a new location opens no popup.
    EXPECT_FALSE(popups->isAnyGamePopupOpenAndActive());
}

TEST_F(NotificationManagerTest, OpeningTheSupportCentreChecksBroadcasts) {
    // The test never asks for broadcasts itself, so the single request must come from opening the
    // screen.
    SupportCenterPopup::open(SupportCenterPopup::SupportPage::HOME, nullptr);
    world.advanceFrames(2);
    EXPECT_EQ(broadcastChecks(), 1u);
}
