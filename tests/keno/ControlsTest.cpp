/*
 * Plays the keno table through simulated pointer input and checks the round state, bet, picks and
 * button looks that result. A test opens a room with chosen picks, sends presses and releases at
 * named objects' positions, and advances the world so that timers and fades run. A listener on the
 * table's state event stamps each entry into PLAYING and PICKING_NUMBERS with the world's time;
 * those stamps let a test count rounds and measure the pause between them. Opening a room clears
 * the stamps, so it has to come before whatever is being counted. Coins, level and popup events
 * are set directly where a case needs them.
 */
#include "KenoGameFixture.h"
#include "WorldBox.h"

#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "goals/DailyGoalContext.h"
#include "hud/TopHud.h"
#include "keno/AutoPickButton.h"
#include "keno/BetSelectButton.h"
#include "keno/BetSelectButtonItem.h"
#include "keno/ClearPicksButton.h"
#include "keno/ControlLook.h"
#include "keno/ControlNotif.h"
#include "keno/KenoBoardItem.h"
#include "keno/MaxBetButton.h"
#include "keno/PayoutsNotif.h"
#include "keno/PlayButton.h"
#include "keno/PowerupButton.h"
#include "store/OutOfPopup.h"

#include <algorithm>

using velmora::system::PopupId;

namespace {

// The table with its controls, pressed the way a player (or a bot) does: pointer samples at the
// controls' positions, routed by the EventSystem, on the game clock.
class ControlsTest : public KenoGameTest {
protected:
    void SetUp() override {
        KenoGameTest::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so without this
        // check the lines below would go on to use a table that may not be there.
        if (HasFatalFailure()) return;
        table->activateCanvas(true);
        playButton = control<PlayButton>("PlayButton");
        autoPick = control<AutoPickButton>("AutoPickButton");
        clearPicks = control<ClearPicksButton>("ClearPicksButton");
        betButton = control<BetSelectButton>("BetButton");
        maxBet = control<MaxBetButton>("MaxBetButton");
        powerup = control<PowerupButton>("PowerupButton");
        // control() reports a missing widget as a non-fatal failure and hands back null. This
        // assertion turns such a miss into a stop before the first pointer is used, and the test
        // body is then skipped.
        ASSERT_FALSE(HasFailure());
        // A long display time keeps the hint from running out by itself, so a test that sees it
        // gone knows that something hid it.
        playButton->notif->showDuration = 1000;
        stateTimes = engine::ScopedConnection(table->KenoGameStateChangedEvent, [this](KenoGameState s) {
            if (s == KenoGameState::PLAYING) playingAt.push_back(world.time().time);
            if (s == KenoGameState::PICKING_NUMBERS) pickingAt.push_back(world.time().time);
        });
    }

    // Null comes back both when no object has the name and when the object is of another type,
    // since the cast covers the two cases. The failure is non-fatal, so the caller must be ready
    // for null or assert afterwards.
    template <class T>
    T* control(const std::string& name) {
        auto* found = dynamic_cast<T*>(world.findByName(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Hidden items are found as well, which is what lets a test ask one for activeSelf() and
    // expect false.
    BetSelectButtonItem* betItem(int amount) {
        return control<BetSelectButtonItem>(BetSelectButtonItem::objectName(amount));
    }

    // A missing object fails the test but still yields the zero vector, so the pointer sample that
    // follows lands at the origin and nothing is dereferenced.
    engine::Vec2 at(const std::string& name) {
        engine::Object* object = world.findByName(name);
        EXPECT_NE(object, nullptr) << name;
        return object != nullptr ? object->worldPosition() : engine::Vec2{};
    }
    // The position is read at the moment of the call, so a panel that has just opened needs a
    // frame to lay itself out before one of its items is pressed.
    void press(const std::string& name) {
        world.input().pointerDown(at(name));
        world.advanceFrames(1);
    }
    // Looks the position up afresh, so the pointer comes up over the control even if it has moved
    // since the press.
    void release(const std::string& name) {
        world.input().pointerUp(at(name));
        world.advanceFrames(1);
    }
    // Press and release take one frame each, which is far shorter than the hold that turns a press
    // into auto-spin.
    void tap(const std::string& name) {
        press(name);
        release(name);
    }

    // The coins are set before the room opens and are plentiful; tests about affordability lower
    // them afterwards. The stamps are cleared last so that state changes raised while opening are
    // not counted as part of the test.
    void openWithPicks(const std::vector<int>& numbers) {
        user().setCoins(1'000'000);
        noRedBalls();
        open(classicRoom());
        pick(numbers);
        playingAt.clear();
        pickingAt.clear();
    }
    // Runs the clock until the table is back to picking numbers.
    bool untilPicking(double limitSeconds = 30) { return finishRound(limitSeconds); }
    // The state is checked before each step, so a table that is already playing returns true with
    // no time passed. Running into the limit gives false: the default 30 s is about 1800 frames of
    // 1/60 s.
    bool untilPlaying(double limitSeconds = 30) {
        for (double t = 0; t < limitSeconds; t += 1.0 / 60) {
            if (table->state() == KenoGameState::PLAYING) return true;
            world.advanceFrames(1);
        }
        return false;
    }

    // Needs only the base fixture's world, which is constructed before the members here and
    // destroyed after them.
    engine::EventSystem eventSystem{world};
    // The six controls belong to the world's object tree and are only borrowed here. They dangle
    // once a test destroys the table.
    PlayButton* playButton = nullptr;
    AutoPickButton* autoPick = nullptr;
    ClearPicksButton* clearPicks = nullptr;
    BetSelectButton* betButton = nullptr;
    MaxBetButton* maxBet = nullptr;
    PowerupButton* powerup = nullptr;
    // World times in seconds, in the order the states were entered.
    std::vector<double> playingAt;
    std::vector<double> pickingAt;
    // Declared after the two vectors, so it is destroyed before them and the listener is gone by
    // the time they are.
    engine::ScopedConnection stateTimes;
};

// --- play button ---------------------------------------------------------------------------------------

TEST_F(ControlsTest, PlayWithoutPicksShowsTheHintAndStartsNoRound) {
    openWithPicks({});
    tap("PlayButton");
    // Half a second gives a round that started by mistake time to show up in playingAt.
    world.advance(0.5);
    EXPECT_TRUE(playButton->notif->showing());
    EXPECT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
    EXPECT_TRUE(playingAt.empty());

    // The hint goes away with the round the player then starts.
    pick({5});
    tap("PlayButton");
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
    EXPECT_FALSE(playButton->notif->showing());
}

TEST_F(ControlsTest, ATapPlaysOneRoundWithEveryControlLockedWhileItRuns) {
    openWithPicks({3, 17, 42});
    // The same six buttons are checked three times: free before the round, locked during it and
    // free again after it.
    const std::vector<engine::Button*> controls{playButton, autoPick, clearPicks, betButton, maxBet, powerup};
    for (engine::Button* c : controls) EXPECT_TRUE(c->interactable()) << c->name();

    tap("PlayButton");
    ASSERT_EQ(table->state(), KenoGameState::PLAYING);
    for (engine::Button* c : controls) EXPECT_FALSE(c->interactable()) << c->name();
    // A locked control ignores taps: the bet panel stays shut, the picks stay.
    tap("BetButton");
    tap("ClearPicksButton");
    EXPECT_FALSE(betButton->showing());
    EXPECT_EQ(board->selectedNumbers().size(), 3u);

    ASSERT_TRUE(untilPicking());
    for (engine::Button* c : controls) EXPECT_TRUE(c->interactable()) << c->name();
    // Auto-spin would start its next round about a second after picking resumes, so a count still
    // at 1 after five seconds shows that the tap played a single round.
    world.advance(5);
    EXPECT_EQ(playingAt.size(), 1u);
    EXPECT_FALSE(table->autoSpinActive());
}

TEST_F(ControlsTest, HoldingStartsAutoSpinThatRunsRoundAfterRoundUntilATapStopsIt) {
    openWithPicks({3, 17, 42});
    press("PlayButton");
    // Stops 0.1 s short of the hold time, where nothing may have started. The further 0.15 s then
    // crosses the threshold by about 0.05 s with the pointer still down.
    world.advance(playButton->autoSpinHoldTime - 0.1);
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_TRUE(playingAt.empty());
    world.advance(0.15);
    ASSERT_TRUE(table->autoSpinActive());
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
    EXPECT_EQ(playButton->autoPlayText->text(), PlayButton::kTapToStopText);
    EXPECT_EQ(playButton->buttonText->text(), "AUTO\nPLAY");
    EXPECT_EQ(playButton->autoRing->color(), playButton->autoRingColorOn);

    // Letting go of the press that started it keeps it running.
    release("PlayButton");
    EXPECT_TRUE(table->autoSpinActive());

    // Each round ends in picking; the next one starts one second later.
    while (playingAt.size() < 3) ASSERT_TRUE(untilPicking() && untilPlaying());
    // The loop above leaves the table in PLAYING with three starts recorded, so two returns to
    // picking must lie between them. The comparison below reads both.
    ASSERT_GE(pickingAt.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Pairs the end of one round with the start of the next: for i = 0 that is the second
        // start minus the first return to picking. The tolerance of 0.05 s is three frames of 1/60
        // s.
        EXPECT_NEAR(playingAt[i + 1] - pickingAt[i], playButton->autoSpinBetweenTime, 0.05) << "round " << i;
    }

    // A tap mid-round stops auto-spin (the button is locked but still listens); the round finishes alone.
    tap("PlayButton");
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_EQ(playButton->autoPlayText->text(), PlayButton::kHoldForAutoText);
    EXPECT_EQ(playButton->buttonText->text(), "PLAY");
    EXPECT_EQ(playButton->autoRing->color(), playButton->autoRingColorOff);
    ASSERT_TRUE(untilPicking());
    // Well past the pause between rounds, so a next round left pending would have raised the count
    // to 4.
    world.advance(5);
    EXPECT_EQ(playingAt.size(), 3u);
}

TEST_F(ControlsTest, HoldingDuringARoundChainsTheRoundsThatFollow) {
    openWithPicks({3, 17, 42});
    tap("PlayButton");
    ASSERT_EQ(table->state(), KenoGameState::PLAYING);
    press("PlayButton");
    // The hold completes while the first round is still running. Auto-spin is therefore on at the
    // release, yet no second start has been recorded.
    world.advance(1.1);
    release("PlayButton");
    EXPECT_TRUE(table->autoSpinActive());
    EXPECT_EQ(playingAt.size(), 1u);
    ASSERT_TRUE(untilPicking());
    // Covers the pause of one second and leaves the second round just begun, so the count is 2 and
    // the state is PLAYING.
    world.advance(1.2);
    EXPECT_EQ(playingAt.size(), 2u);
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
}

TEST_F(ControlsTest, ACancelledPressIsNoTap) {
    openWithPicks({3});
    press("PlayButton");
    // Drops the press with no release. The two seconds that follow outlast the hold time, so they
    // show that the cancelled press turns neither into a tap nor into a hold.
    eventSystem.cancelAll();
    world.advance(2);
    EXPECT_TRUE(playingAt.empty());
    EXPECT_FALSE(table->autoSpinActive());
}

TEST_F(ControlsTest, ATapBetweenAutoRoundsCancelsThePendingRound) {
    openWithPicks({8, 9});
    press("PlayButton");
    world.advance(1.1);
    release("PlayButton");
    ASSERT_TRUE(table->autoSpinActive());
    ASSERT_TRUE(untilPicking());
    // The handle is non-zero while the next round is waiting to start, and zero means that nothing
    // is pending.
    EXPECT_NE(playButton->autoSpinBetweenTween(), 0u);
    // Half of the one-second pause, so the tap below arrives while the next round is still
    // waiting.
    world.advance(0.5);

    // The table is picking numbers here, a state in which an ordinary tap starts a round. With
    // auto-spin on, the tap only ends it, which is why the count of starts stays at 1.
    tap("PlayButton");
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_EQ(playButton->autoSpinBetweenTween(), 0u);
    world.advance(3);
    EXPECT_EQ(playingAt.size(), 1u);
    // Back at rest: the mid-round glow goes out.
    EXPECT_FLOAT_EQ(playButton->glowOverlay->alpha(), 0.0f);
    EXPECT_EQ(playButton->buttonText->color(), playButton->normalTextColor);
}

TEST_F(ControlsTest, HoldingWithoutPicksShowsTheHintAndLeavesAutoSpinOff) {
    openWithPicks({});
    press("PlayButton");
    // Longer than the hold time, so it is the empty board that keeps auto-spin off and not a hold
    // that was too short.
    world.advance(1.2);
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_TRUE(playButton->notif->showing());
    release("PlayButton");
    EXPECT_TRUE(playingAt.empty());

    // The release only ended the held press; the next tap is an ordinary one.
    pick({12});
    tap("PlayButton");
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
    EXPECT_FALSE(table->autoSpinActive());
}

TEST_F(ControlsTest, AutoSpinStopsWhenThePicksAreGoneByTheNextRound) {
    openWithPicks({30, 31});
    press("PlayButton");
    world.advance(1.1);
    release("PlayButton");
    ASSERT_TRUE(table->autoSpinActive());
    // The clear button is locked during a round, so the picks are removed through the board. The
    // running round still ends normally, and the lack of picks is noticed when the next one is
    // due.
    board->clearPicks();
    ASSERT_TRUE(untilPicking());
    // Runs past the pause of one second, to the point where the next round would have started.
    world.advance(1.5);
    EXPECT_FALSE(table->autoSpinActive());
    EXPECT_TRUE(playButton->notif->showing());
    EXPECT_EQ(playingAt.size(), 1u);
}

TEST_F(ControlsTest, OnlyProgressAndSettingsPopupsLeaveAutoSpinRunning) {
    openWithPicks({1});
    const std::vector<PopupId> keep{PopupId::ACHIEVEMENTS,
                                    PopupId::DAILY_GOALS,
                                    PopupId::LEVEL_UP,
                                    PopupId::SETTINGS,
                                    PopupId::CHEAT,
                                    PopupId::TIMED_CHALLENGE,
                                    PopupId::TIMED_CHALLENGE_BADGES};
    // Walks through every popup id, so a newly added popup is expected to stop auto-spin unless it
    // is put in the list above. Only the event is raised and no popup is really opened.
    for (int id = 0; id < velmora::system::kPopupIdCount; ++id) {
        // Switched on again for each id, because the one before may have stopped it.
        table->setAutoSpinActive(true);
        popups->PopupOpenedEvent.raise(id);
        const bool kept = std::find(keep.begin(), keep.end(), static_cast<PopupId>(id)) != keep.end();
        EXPECT_EQ(table->autoSpinActive(), kept) << velmora::system::popupIdName(id);
    }
}

TEST_F(ControlsTest, LabelColoursFollowTheRound) {
    openWithPicks({4, 5, 6});
    tap("PlayButton");
    // Long enough for the colour and glow fades to reach their end values; straight after the tap
    // they would still be in between.
    world.advance(0.4);
    EXPECT_EQ(playButton->buttonText->color(), playButton->spinningTextColor);
    EXPECT_FLOAT_EQ(playButton->glowOverlay->alpha(), 1.0f);
    ASSERT_TRUE(untilPicking());
    world.advance(0.4);
    EXPECT_EQ(playButton->buttonText->color(), playButton->normalTextColor);
    EXPECT_FLOAT_EQ(playButton->glowOverlay->alpha(), 0.0f);
}

// --- powerup ---------------------------------------------------------------------------------------------

TEST_F(ControlsTest, PowerupButtonStartsAPowerupThePlayButtonCountsDown) {
    openWithPicks({10, 20, 30});
    user().setPowerups(2);
    // The amount label is read one frame after the profile changes.
    world.advanceFrames(1);
    EXPECT_EQ(powerup->amountText->text(), "2");

    // The powerup is spent at the tap and not at the first round: the stock goes from 2 to 1 at
    // once and the countdown opens at 10. One finished round then brings it to 9.
    tap("PowerupButton");
    EXPECT_TRUE(table->powerupActive());
    EXPECT_EQ(user().Powerups(), 1);
    EXPECT_EQ(powerup->amountText->text(), "1");
    EXPECT_TRUE(powerup->isSelected());
    EXPECT_FALSE(powerup->interactable());
    EXPECT_TRUE(playButton->powerUpActive());
    EXPECT_TRUE(playButton->powerPlayText->activeSelf());
    EXPECT_EQ(playButton->powerPlayText->text(), "10 Remaining");
    EXPECT_EQ(playButton->buttonText->text(), "POWER\nPLAY");
    EXPECT_EQ(playButton->colorRing->color(), playButton->powerRingColor);
    world.advance(0.3);
    EXPECT_EQ(playButton->buttonText->color(), playButton->powerTextColor);

    tap("PlayButton");
    world.advance(0.3);
    EXPECT_EQ(playButton->buttonText->color(), playButton->spinningPowerTextColor);
    ASSERT_TRUE(untilPicking());
    EXPECT_EQ(playButton->powerPlayText->text(), "9 Remaining");

    // Ends the powerup with rounds still left, to check that the play button gets its ordinary
    // text and ring colour back.
    table->endPowerup();
    world.advance(0.3);
    EXPECT_FALSE(playButton->powerPlayText->activeSelf());
    EXPECT_EQ(playButton->buttonText->text(), "PLAY");
    EXPECT_EQ(playButton->colorRing->color(), playButton->normalRingColor);
    EXPECT_FALSE(powerup->isSelected());
}

TEST_F(ControlsTest, PowerupButtonWithNothingToSpendOpensThePowerupsPage) {
    openWithPicks({10});
    user().setPowerups(0);
    world.advanceFrames(1);
    EXPECT_EQ(powerup->powerupImage->sprite(), powerup->desatPowerupSprite);
    tap("PowerupButton");
    // A popup appears some frames after it is asked for, so looking for it straight after the tap
    // would be too early.
    world.advanceFrames(3);
    EXPECT_FALSE(table->powerupActive());
    auto* popup = popups->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->storePage(), OutOfPopup::DisplayPage::POWERUPS);
}

// --- bets --------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, BetPanelListsTheUnlockedBetsAndSetsTheOnePicked) {
    openWithPicks({7});
    user().setLevel(16);
    // Enough for a bet of 1000 but not for 2500, which keeps the two limits apart: at level 16 the
    // larger bet is hidden, and at level 17 it is shown but cannot be chosen.
    user().setCoins(2000);
    tap("BetButton");
    ASSERT_TRUE(betButton->showing());
    EXPECT_EQ(betButton->buttonImage->sprite(), betButton->pressedSprite);
    world.advanceFrames(1);

    // Level 16 opens up to 1000; 2500 comes with level 17.
    for (int amount : {10, 20, 50, 100, 250, 500, 1000}) EXPECT_TRUE(betItem(amount)->activeSelf()) << amount;
    for (int amount : {2500, 5000, 10000}) EXPECT_FALSE(betItem(amount)->activeSelf()) << amount;
    // The level rises while the panel is open, so the items have to update in place without the
    // panel being opened again.
    user().setLevel(17);
    BetSelectButtonItem* big = betItem(2500);
    EXPECT_TRUE(big->activeSelf());
    EXPECT_FALSE(big->interactable());
    EXPECT_EQ(big->amountText->text(), "2,500");
    EXPECT_EQ(big->amountText->color(), ControlLook::kUnaffordableColor);
    // Gives the item that has just appeared a frame to take its place in the grid before tap()
    // reads its position.
    world.advanceFrames(1);

    // An amount the coins do not cover ignores the tap.
    tap(BetSelectButtonItem::objectName(2500));
    EXPECT_NE(table->currentBetAmount(), 2500);
    EXPECT_TRUE(betButton->showing());

    tap(BetSelectButtonItem::objectName(1000));
    EXPECT_EQ(table->currentBetAmount(), 1000);
    EXPECT_FALSE(betButton->showing());
    EXPECT_EQ(betButton->buttonImage->sprite(), betButton->normalSprite);
    EXPECT_EQ(betButton->amountText->text(), "1,000");
    EXPECT_EQ(betButton->amountText->color(), engine::Color::white());
    EXPECT_TRUE(betItem(1000)->isSelected());
    EXPECT_EQ(betItem(1000)->buttonImage->sprite(), BetSelectButtonItem::kSelectedSprite);
    EXPECT_EQ(betItem(500)->buttonImage->sprite(), BetSelectButtonItem::kSprite);

    // The panel is shut by now, yet the item still follows the coins: 3000 covers 2500, so it
    // becomes usable and turns white.
    user().setCoins(3000);
    EXPECT_TRUE(big->interactable());
    EXPECT_EQ(big->amountText->color(), engine::Color::white());
}

TEST_F(ControlsTest, EveryControlSitsBelowTheTopBar) {
    // World y grows upwards, so a control is below the bar when the top of its box is at or under
    // this height.
    const float barBottom = worldBox(table).top - TopHud::kBarHeight;
    for (const engine::Object* c :
         std::vector<const engine::Object*>{powerup, betButton, maxBet, autoPick, clearPicks, playButton}) {
        EXPECT_LE(worldBox(c).top, barBottom) << c->name();
    }
}

TEST_F(ControlsTest, TheBetPanelFitsTheOpenBetsAndNamesTheLevelOfTheNextOnes) {
    struct Case {
        int level;
        // How many bet items are shown at this level. Level 17 shows 8, the bets from 10 to 2500.
        int items;
        // The line that names the next level with more bets. It is empty at level 25, where all
        // ten bets are open and the label must be hidden.
        std::string next;
    };
    const Case cases[] = {
        {1, 1, "More bets at level 3"},
        {3, 2, "More bets at level 4"},
        {17, 8, "More bets at level 20"},
        {20, 9, "More bets at level 25"},
        {25, 10, ""},
    };
    openWithPicks({7});
    // Measured once, before any panel opens, and used for every case.
    const WorldBox play = worldBox(playButton->colorRing);
    const engine::Object* tube = table->find("Canvas/RightPanel/RightBallGrid");
    ASSERT_NE(tube, nullptr);
    // Hides the fixture's member of the same name for the rest of this test.
    const engine::Object* board = table->kenoBoard();
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        user().setLevel(c.level);
        tap("BetButton");
        ASSERT_TRUE(betButton->showing());
        // The panel is sized by its contents, so it gets a frame to lay out before its box is
        // measured.
        world.advanceFrames(1);
        const WorldBox panel = worldBox(betButton->selectPanelRect);
        EXPECT_FALSE(panel.overlaps(play)) << "the panel covers PLAY";
        EXPECT_FALSE(panel.overlaps(worldBox(tube))) << "the panel covers the ball tube";
        EXPECT_FALSE(panel.overlaps(worldBox(board))) << "the panel covers the board";
        EXPECT_TRUE(worldBox(table).contains(panel));
        int shown = 0;
        for (std::size_t i = 0; i < betButton->itemGrid->childCount(); ++i) {
            const engine::Object* item = betButton->itemGrid->child(i);
            // Items for locked bets stay in the grid as inactive children, so they are neither
            // counted nor measured.
            if (!item->activeSelf()) continue;
            ++shown;
            EXPECT_TRUE(panel.contains(worldBox(item))) << item->name();
        }
        EXPECT_EQ(shown, c.items);
        EXPECT_EQ(betButton->nextBetsText->activeSelf(), !c.next.empty());
        if (!c.next.empty()) {
            std::string shown = betButton->nextBetsText->text();
            // The label may hold non-breaking spaces, each two bytes long in UTF-8, so two bytes
            // are replaced by one plain space. The search can resume at the same index because
            // that place now holds the plain space.
            for (std::size_t at = shown.find("\u00a0"); at != std::string::npos; at = shown.find("\u00a0", at))
                shown.replace(at, 2, " ");
            EXPECT_EQ(shown, c.next);
            EXPECT_TRUE(panel.contains(worldBox(betButton->nextBetsText)));
        }
        // Compact: no more than a row's height of air under the items and the line.
        const float content = c.next.empty() ? 0 : betButton->nextBetsText->rectSize().y;
        EXPECT_LE(panel.top - panel.bottom,
                  betButton->itemGrid->rectSize().y + content + BetSelectButtonItem::kSize.y);
        // A second tap on the bet button shuts the panel, so the next level starts from a closed
        // one and its tap opens it again.
        tap("BetButton");
        ASSERT_FALSE(betButton->showing());
    }
}

TEST_F(ControlsTest, BetGoalGoActionsOpenThePanelWhichARoundCloses) {
    openWithPicks({7});
    // A goal that names no bet leaves the panel shut, so it is the bet goals alone that are
    // expected to open it here.
    DailyGoalManager::instance()->fireGoActionEvent(DailyGoalContext::GoAction::PLAY_KENO);
    EXPECT_FALSE(betButton->showing());
    DailyGoalManager::instance()->fireGoActionEvent(DailyGoalContext::GoAction::PLAY_BET_100);
    EXPECT_TRUE(betButton->showing());

    // The panel is still open at this tap. It does not get in the way of the play button, and it
    // closes as the round starts.
    tap("PlayButton");
    EXPECT_EQ(table->state(), KenoGameState::PLAYING);
    EXPECT_FALSE(betButton->showing());
    // Not while the button is locked.
    DailyGoalManager::instance()->fireGoActionEvent(DailyGoalContext::GoAction::PLAY_BET_MAX);
    EXPECT_FALSE(betButton->showing());
}

TEST_F(ControlsTest, MaxBetSetsTheLargestAffordableBetAndShowsPressedWhileItIsTheBet) {
    openWithPicks({7});
    user().setLevel(5);
    // 60 coins cover a bet of 50 but not one of 100, so 50 is the maximum the tap should choose.
    user().setCoins(60);
    table->setBet(10);
    EXPECT_FALSE(maxBet->isSelected());

    tap("MaxBetButton");
    EXPECT_EQ(table->currentBetAmount(), 50);
    EXPECT_TRUE(maxBet->isSelected());
    EXPECT_EQ(betButton->amountText->text(), "50");
    world.advance(0.3);
    EXPECT_FLOAT_EQ(maxBet->pressedImage->alpha(), 1.0f);
    EXPECT_FALSE(maxBet->notif->showing());

    // More coins raise the maximum: the check on the return to picking sees it.
    user().setCoins(10'000);
    tap("PlayButton");
    ASSERT_TRUE(untilPicking());
    // The bet is still 50, but about 10,000 coins now allow a larger one, so the button may no
    // longer show as pressed.
    EXPECT_FALSE(maxBet->isSelected());
}

TEST_F(ControlsTest, RunningOutOfCoinsLowersTheBetAndTheMaxBetBubbleSaysSo) {
    openWithPicks({7, 8});
    user().setLevel(5);
    user().setCoins(100);
    // The bet is set while the coins cover it and the coins drop afterwards, which leaves a bet of
    // 100 against 60 coins.
    table->setBet(100);
    user().setCoins(60);

    tap("PlayButton");
    world.advanceFrames(3);
    EXPECT_TRUE(playingAt.empty());
    auto* popup = popups->getOpenPopup<OutOfPopup>(PopupId::OUT_OF_CURRENCY);
    ASSERT_NE(popup, nullptr);
    popup->onCloseClick();
    world.advance(1);
    // By the time the popup has been closed the bet is down to 50, the largest that 60 coins
    // cover. That is also the maximum, so the button shows pressed without having been tapped.
    EXPECT_EQ(table->currentBetAmount(), 50);
    EXPECT_TRUE(maxBet->isSelected());
    EXPECT_TRUE(maxBet->notif->showing());
    EXPECT_EQ(betButton->amountText->text(), "50");
}

// --- picks
// ---------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, AutoPickAndClearPicksShowWhatTheNextAutoPickWillDo) {
    openWithPicks({});
    // This key holds the number of picks that auto-pick repeats. Without it auto-pick fills the
    // board to the room's limit, which is 10 here.
    prefs.deleteKey(KenoBoard::kAutoPickSelectsKey);
    world.advanceFrames(1);

    // Nothing remembered: clear shows pressed, and the next auto-pick fills the location's maximum.
    tap("ClearPicksButton");
    EXPECT_TRUE(clearPicks->isSelected());
    EXPECT_FALSE(autoPick->isPressed());
    world.advance(0.3);
    EXPECT_FLOAT_EQ(clearPicks->pressedImage->alpha(), 1.0f);

    // A pick by hand releases the clear button.
    board->item(33)->onClick();
    EXPECT_FALSE(clearPicks->isSelected());
    world.advance(0.3);
    EXPECT_FLOAT_EQ(clearPicks->pressedImage->alpha(), 0.0f);

    // Auto-pick keeps the number of picks made and remembers it.
    board->item(34)->onClick();
    tap("AutoPickButton");
    EXPECT_EQ(board->selectedNumbers().size(), 2u);
    EXPECT_TRUE(autoPick->isPressed());
    world.advance(0.3);
    EXPECT_FLOAT_EQ(autoPick->pressedImage->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(autoPick->glowOverlay->alpha(), 1.0f);

    // There are picks to clear this time, so the remembered count of 2 survives: the auto-pick
    // button stays pressed, the clear button does not, and the next auto-pick chooses two numbers
    // again.
    tap("ClearPicksButton");
    EXPECT_TRUE(board->selectedNumbers().empty());
    EXPECT_FALSE(clearPicks->isSelected());
    EXPECT_TRUE(autoPick->isPressed());
    tap("AutoPickButton");
    EXPECT_EQ(board->selectedNumbers().size(), 2u);

    // Clears through the board and deletes the count by hand, so the auto-pick below starts with
    // nothing to repeat.
    board->clearPicks();
    prefs.deleteKey(KenoBoard::kAutoPickSelectsKey);
    tap("AutoPickButton");
    EXPECT_EQ(board->selectedNumbers().size(), 10u);
    EXPECT_TRUE(autoPick->isPressed());
}

TEST_F(ControlsTest, ClearingAnEmptyBoardTwiceReturnsAutoPickToTheMaximum) {
    openWithPicks({5, 6, 7});
    tap("ClearPicksButton");
    EXPECT_FALSE(clearPicks->isSelected());
    // The first press removes the three picks but keeps their number for the next auto-pick.
    EXPECT_EQ(prefs.getInt(KenoBoard::kAutoPickSelectsKey), 3);

    // The second press finds nothing to clear: the count is forgotten and the button shows it.
    tap("ClearPicksButton");
    EXPECT_TRUE(clearPicks->isSelected());
    world.advance(0.3);
    EXPECT_FLOAT_EQ(clearPicks->pressedImage->alpha(), 1.0f);
    tap("AutoPickButton");
    EXPECT_EQ(board->selectedNumbers().size(), 10u);

    // The table's own clear of an empty board (a location opening) keeps what the player picked.
    board->clearPicks();
    // Four picks by hand replace the forgotten count. The key still reads 4 after the clear and
    // after init has run on the empty board.
    for (int n : {1, 2, 3, 4}) board->item(n)->onClick();
    board->clearPicks();
    board->init(10);
    EXPECT_EQ(prefs.getInt(KenoBoard::kAutoPickSelectsKey), 4);
}

// --- lifetime ----------------------------------------------------------------------------------------------

TEST_F(ControlsTest, ControlsLeaveTheLongLivedEventsWhenTheTableGoes) {
    openWithPicks({7});
    // Opening the panel brings up the bet item whose subscription is counted below.
    tap("BetButton");
    world.advanceFrames(1);
    // These events belong to objects that outlive the table, so a listener left behind would later
    // be called on a destroyed control.
    auto& profileEvent = user().UserInfoUpdatedEvent;
    auto& goActionEvent = DailyGoalManager::instance()->GoActionEvent;
    // The play and powerup buttons, the challenge button, the bet button and the one bet item a
    // level-1 player is shown follow the profile.
    EXPECT_EQ(profileEvent.count(), 2u + 1u + 1u + 1u);
    EXPECT_EQ(goActionEvent.count(), 1u);
    EXPECT_EQ(popups->PopupOpenedEvent.count(), 1u);

    // The fixture's own listeners sit on the table's state event, so they are taken off while the
    // table still exists.
    stateConnection.disconnect();
    stateTimes.disconnect();
    table->destroy();
    // The counts are read one frame later, to give the destruction time to go through.
    world.advanceFrames(1);
    EXPECT_EQ(profileEvent.count(), 0u);
    EXPECT_EQ(goActionEvent.count(), 0u);
    EXPECT_EQ(popups->PopupOpenedEvent.count(), 0u);
}

}  // namespace

// Tapping the panel under the board (or one of its lights) opens the pay table for the picks.
TEST_F(ControlsTest, TappingThePanelUnderTheBoardOpensThePayTable) {
    openWithPicks({1, 2, 3});
    auto* notice = table->findInChildren<PayoutsNotif>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->showing());
    tap("PanelButton");
    world.advance(1.0);
    EXPECT_TRUE(notice->showing());
    EXPECT_EQ(notice->titleText->text(), "PAYS FOR 3 PICKS");
    // On one of the lights too.
    notice->hide();
    // Lets the notice finish hiding, so that the check at the end can only be met by the second
    // tap.
    world.advance(1.0);
    world.input().pointerDown(at("MatchedNumber0"));
    world.advanceFrames(1);
    world.input().pointerUp(at("MatchedNumber0"));
    world.advance(1.0);
    EXPECT_TRUE(notice->showing());
}
