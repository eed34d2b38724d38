/*
 * Checks the board from outside: numbers are picked by tapping cells, by direct calls or by
 * auto-pick, and the results are read from the ordered selection, the hint, the events, the stored
 * pick count, the sounds and the look of the cells. No test here plays a real round. Draws are
 * imitated by calling reset and notifyWinningNumber, and round states by raising the game's state
 * event by hand. Most tests open a location first, because that sets the pick limit and the
 * colours.
 */
#include "KenoBoardFixture.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <algorithm>
#include <set>

namespace {

const std::string kPlayHint = "Now press <color=\"white\">PLAY!</color>";

std::set<int> asSet(const std::vector<int>& numbers) {
    return {numbers.begin(), numbers.end()};
}

}  // namespace

class KenoBoardTest : public KenoBoardFixture {};

TEST_F(KenoBoardTest, BuildsEightyCellsNumberedOneToEighty) {
    ASSERT_EQ(board->items().size(), 80u);
    for (int n = 1; n <= 80; ++n) {
        ASSERT_NE(board->item(n), nullptr) << n;
        EXPECT_EQ(board->item(n)->numberText->text(), std::to_string(n));
    }
    EXPECT_EQ(board->item(0), nullptr);
    EXPECT_EQ(board->item(81), nullptr);
}

TEST_F(KenoBoardTest, PickLimitAndHint) {
    open(makeLocation(8));
    EXPECT_EQ(board->pickText->text(), "Pick up to <color=\"white\">8</color> numbers");

    std::vector<int> selectedEvents;
    board->NumberSelectedEvent.add([&](int n, bool wasAuto) {
        EXPECT_FALSE(wasAuto);
        selectedEvents.push_back(n);
    });
    const std::vector<int> picks{17, 3, 80, 1, 44, 45, 9, 60};
    // The hint counts down with each tap: after the first of eight, left is 8 - 0 - 1 = 7, and
    // after the seventh it is 1, where the noun turns singular. The eighth tap is skipped here
    // because the text then switches to the play hint.
    for (std::size_t i = 0; i < picks.size(); ++i) {
        tap(picks[i]);
        if (i + 1 < picks.size()) {
            const std::size_t left = picks.size() - i - 1;
            EXPECT_EQ(board->pickText->text(), "Pick up to <color=\"white\">" + std::to_string(left) +
                                                   (left == 1 ? "</color> number" : "</color> numbers"));
        }
    }
    EXPECT_EQ(board->pickText->text(), kPlayHint);
    EXPECT_EQ(board->selectedNumbers(), picks);  // in the order they were made
    EXPECT_EQ(selectedEvents, picks);

    // A ninth number is refused.
    tap(50);
    // A refused tap must leave no trace: the list, the cell, the event and the hint stay as the
    // eighth pick left them.
    EXPECT_EQ(board->selectedNumbers().size(), 8u);
    EXPECT_FALSE(board->item(50)->isSelected());
    EXPECT_EQ(selectedEvents.size(), 8u);
    EXPECT_EQ(board->pickText->text(), kPlayHint);
}

TEST_F(KenoBoardTest, TouchTogglesAPickAndKeepsTheOrderOfTheRest) {
    open(makeLocation(10));
    std::vector<int> unselected;
    board->NumberUnselectedEvent.add([&](int n) { unselected.push_back(n); });
    for (int n : {5, 6, 7}) tap(n);
    // A second tap on a picked cell takes it back: 5, 6, 7 becomes 5, 7, and with a limit of 10
    // the hint returns to 8 left.
    tap(6);
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{5, 7}));
    EXPECT_EQ(unselected, (std::vector<int>{6}));
    EXPECT_FALSE(board->item(6)->isSelected());
    EXPECT_TRUE(board->item(5)->isSelected());
    EXPECT_EQ(board->pickText->text(), "Pick up to <color=\"white\">8</color> numbers");

    // Calls that would corrupt the selection change nothing.
    board->selectNumber(5);
    // The 5 above is already picked, 0 and 81 lie just past the ends of the board, and 30 is not
    // picked. The unselect listener must stay at its single entry too.
    board->selectNumber(0);
    board->selectNumber(81);
    board->unSelectNumber(30);
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{5, 7}));
    EXPECT_EQ(unselected.size(), 1u);
}

TEST_F(KenoBoardTest, CellsIgnoreTouchesWhileTheRoundPlays) {
    open(makeLocation(10));
    tap(12);
    // Raising the event alone locks the cells; the game is not put into a round. The tap on 12
    // below checks that a pick cannot be taken back either.
    game->KenoGameStateChangedEvent.raise(KenoGameState::PLAYING);
    tap(13);
    tap(12);
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{12}));
    // States other than picking leave the cell as it is.
    game->KenoGameStateChangedEvent.raise(KenoGameState::END_PLAYING);
    tap(13);
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{12}));
    game->KenoGameStateChangedEvent.raise(KenoGameState::PICKING_NUMBERS);
    tap(13);
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{12, 13}));
}

TEST_F(KenoBoardTest, ClearPicksUnselectsFromLastToFirstAndRemembersTheCount) {
    open(makeLocation(10));
    for (int n : {4, 8, 15, 16, 23, 42}) tap(n);
    std::vector<int> order;
    int cleared = 0;
    board->NumberUnselectedEvent.add([&](int n) { order.push_back(n); });
    board->PicksClearedEvent.add([&] { ++cleared; });
    board->clearPicks();
    // One unselect event per pick, in reverse of the tap order, but a single cleared event for the
    // whole sweep.
    EXPECT_EQ(order, (std::vector<int>{42, 23, 16, 15, 8, 4}));
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(board->selectedNumbers().empty());
    EXPECT_EQ(prefs.getInt(KenoBoard::kAutoPickSelectsKey), 6);

    // Clearing the empty board again keeps what the player picked last.
    board->clearPicks();
    // Had the second clear stored its own count, this would read 0 and a later auto-pick would
    // lose the number it falls back on.
    EXPECT_EQ(prefs.getInt(KenoBoard::kAutoPickSelectsKey), 6);
}

TEST_F(KenoBoardTest, AutoPickKeepsTheNumberOfPicks) {
    open(makeLocation(10));
    for (int n : {1, 2, 3}) tap(n);
    int autoPicks = 0;
    int autoSelections = 0;
    // Both listeners come after the three taps, so the three counted selections are those made by
    // autoPick itself.
    board->AutoPickEvent.add([&] { ++autoPicks; });
    board->NumberSelectedEvent.add([&](int, bool wasAuto) { autoSelections += wasAuto ? 1 : 0; });
    board->autoPick();
    EXPECT_EQ(autoPicks, 1);
    EXPECT_EQ(autoSelections, 3);
    ASSERT_EQ(board->selectedNumbers().size(), 3u);
    // A set drops repeats, so a size of three means the random numbers differ.
    EXPECT_EQ(asSet(board->selectedNumbers()).size(), 3u);
    for (int n : board->selectedNumbers()) {
        EXPECT_TRUE(n >= 1 && n <= 80);
        EXPECT_TRUE(board->item(n)->isSelected());
    }
    EXPECT_EQ(prefs.getInt(KenoBoard::kAutoPickSelectsKey), 3);
}

TEST_F(KenoBoardTest, AutoPickOnAnEmptyBoardUsesTheLastClearThenTheLocationMaximum) {
    open(makeLocation(10));
    // Nothing remembered yet: the location's maximum.
    board->autoPick();
    EXPECT_EQ(board->selectedNumbers().size(), 10u);

    // This clear stores 10 and the one after the six taps stores 6; the auto-pick follows the
    // later value.
    board->clearPicks();
    for (int n : {10, 20, 30, 40, 50, 60}) tap(n);
    board->clearPicks();
    board->autoPick();
    EXPECT_EQ(board->selectedNumbers().size(), 6u);

    // The count outlives the board (a later run with the same preference store).
    game->destroy();
    world.advanceFrames(1);
    game = world.instantiate<KenoGame>();
    board = game->attach(KenoBoard::createPrefab());
    game->setKenoBoard(board);
    world.advanceFrames(1);
    open(makeLocation(10));
    board->autoPick();
    EXPECT_EQ(board->selectedNumbers().size(), 6u);
}

TEST_F(KenoBoardTest, AutoPickNeverExceedsThePickLimit) {
    // A remembered count can be larger than the limit of the room opened next; here 15 is cut to
    // 8.
    prefs.setInt(KenoBoard::kAutoPickSelectsKey, 15);
    open(makeLocation(8));
    board->autoPick();
    EXPECT_EQ(board->selectedNumbers().size(), 8u);
}

TEST_F(KenoBoardTest, RangeTraitsOfTheRotationGoal) {
    struct Case {
        std::string trait;
        int min;
        int max;
        bool known;
    };
    // The lower bound is one less than the first number of the range, so range_11-30 gives 10 and
    // 30. For a trait marked false the method still fills in the whole board, 0 to 80, even when
    // the text looks like a range, as range_5-20 does.
    const std::vector<Case> cases{
        {"range_low", 0, 40, true},
        {"range_mid", 20, 60, true},
        {"range_high", 40, 80, true},
        {"range_1-20", 0, 20, true},
        {"range_11-30", 10, 30, true},
        {"range_31-50", 30, 50, true},
        {"range_61-80", 60, 80, true},
        {"range_71-90", 0, 80, false},
        {"range_5-20", 0, 80, false},
        {"spin", 0, 80, false},
        {"", 0, 80, false},
    };
    for (const Case& c : cases) {
        // Starts outside the expected results, so a bound the method left unset would show up as
        // -1.
        int min = -1;
        int max = -1;
        EXPECT_EQ(KenoBoard::autoPickRangeForTrait(c.trait, min, max), c.known) << c.trait;
        EXPECT_EQ(min, c.min) << c.trait;
        EXPECT_EQ(max, c.max) << c.trait;
    }
}

TEST_F(KenoBoardTest, RangedAutoPickWithoutARotationGoalUsesTheWholeBoard) {
    DailyGoalManager::instance()->load();
    int min = -1;
    int max = -1;
    board->getAutoPickRange(min, max, true);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 80);
    open(makeLocation(20));
    board->autoPick(true);
    EXPECT_EQ(board->selectedNumbers().size(), 20u);
}

TEST_F(KenoBoardTest, IncrementalMatchSoundsClimbAndRepeatTheLast) {
    open(makeLocation(10));
    const std::vector<int> picks{1, 2, 3, 4, 5, 6, 7};
    for (int n : picks) tap(n);
    int matched = 0;
    board->MatchedNumberEvent.add([&] { ++matched; });
    // Drops whatever the taps played, so the list below holds match sounds only.
    audio.clear();
    board->reset();
    // Six of the seven calls are matches. They climb from ball0 to ball3, and the fifth and sixth
    // repeat ball3; 70 takes no step, so the 3 after it still gets ball2. Pick 7 is held back for
    // the round after the reset.
    for (int n : {1, 2, 70, 3, 4, 5, 6}) board->notifyWinningNumber(n, false);
    // The miss (70) is silent with incremental sounds.
    EXPECT_EQ(audio.audibleClips(),
              (std::vector<std::string>{"ball0", "ball1", "ball2", "ball3", "ball3", "ball3"}));
    EXPECT_EQ(matched, 6);
    EXPECT_EQ(board->matchedNumbers(), 6);

    // A new round starts the climb again.
    board->reset();
    EXPECT_EQ(board->matchedNumbers(), 0);
    audio.clear();
    board->notifyWinningNumber(7, false);
    EXPECT_EQ(audio.audibleClips(), (std::vector<std::string>{"ball0"}));
}

TEST_F(KenoBoardTest, PlainMatchSoundsUseTheLocationsWinAndLoseSounds) {
    open(makeLocation(10, false));
    tap(9);
    audio.clear();
    board->reset();
    board->notifyWinningNumber(9, false);
    board->notifyWinningNumber(10, false);
    // Neither 10 nor 11 is picked, and the red flag on 11 makes no difference to the sound.
    board->notifyWinningNumber(11, true);
    EXPECT_EQ(audio.audibleClips(),
              (std::vector<std::string>{"CLASSIC_RIGHT", "CLASSIC_WRONG", "CLASSIC_WRONG"}));
}

TEST_F(KenoBoardTest, DrawnCellsShowCalledAndWonLooks) {
    const LocationContext location = makeLocation(10);
    open(location);
    tap(20);
    tap(21);
    board->reset();
    board->notifyWinningNumber(20, false);  // picked
    board->notifyWinningNumber(21, true);   // picked, red
    board->notifyWinningNumber(30, false);  // not picked
    board->notifyWinningNumber(31, true);   // not picked, red
    world.advance(0.6);

    KenoBoardItem* won = board->item(20);
    EXPECT_TRUE(won->isWinner());
    EXPECT_TRUE(won->kenoBall->activeSelf());
    EXPECT_FALSE(won->redKenoBall->activeSelf());
    EXPECT_TRUE(won->containerGlowImage->activeSelf());
    EXPECT_EQ(won->containerImage->color(), location.boardItemWinColor());
    EXPECT_EQ(won->numberText->color(), location.boardItemWinTextColor());
    EXPECT_FLOAT_EQ(won->kenoBall->alpha(), 1.0f);

    KenoBoardItem* wonRed = board->item(21);
    EXPECT_TRUE(wonRed->isPower());
    EXPECT_TRUE(wonRed->redKenoBall->activeSelf());
    EXPECT_FALSE(wonRed->kenoBall->activeSelf());

    // A called cell that was not picked shows its mark at 0.6 opacity, without glow and in the
    // normal colours. 30 must use the plain ball and 31 the red one, with the other mark hidden.
    for (int n : {30, 31}) {
        KenoBoardItem* called = board->item(n);
        engine::Image* mark = n == 31 ? called->redKenoBall : called->kenoBall;
        engine::Image* other = n == 31 ? called->kenoBall : called->redKenoBall;
        EXPECT_TRUE(called->isCalled());
        EXPECT_FALSE(called->isWinner());
        EXPECT_TRUE(mark->activeSelf());
        EXPECT_FALSE(other->activeSelf());
        EXPECT_FLOAT_EQ(mark->alpha(), 0.6f);
        EXPECT_FALSE(called->containerGlowImage->activeSelf());
        EXPECT_EQ(called->containerImage->color(), location.boardItemNormalColor());
        EXPECT_EQ(called->numberText->color(), location.boardItemNormalTextColor());
    }

    // The next round's reset clears the marks; the picks stay picked.
    board->reset();
    EXPECT_FALSE(won->isCalled());
    EXPECT_FALSE(won->kenoBall->activeSelf());
    EXPECT_FALSE(won->containerGlowImage->activeSelf());
    // Back to the selected colours and not the normal ones, because the pick itself survives the
    // reset.
    EXPECT_EQ(won->containerImage->color(), location.boardItemSelectedColor());
    EXPECT_EQ(won->numberText->color(), location.boardItemSelectedTextColor());
    EXPECT_FALSE(board->item(30)->kenoBall->activeSelf());
    EXPECT_EQ(board->selectedNumbers(), (std::vector<int>{20, 21}));
}

TEST_F(KenoBoardTest, AWonCellPopsFromOneAndAHalfTimesItsSize) {
    open(makeLocation(10));
    tap(40);
    board->notifyWinningNumber(40, false);
    board->notifyWinningNumber(41, false);
    // No time passes between the calls and these checks, so they read the starting values of the
    // animations: the won cell shrinks from 1.5 to 1, the missed one grows from 0.9.
    EXPECT_FLOAT_EQ(board->item(40)->localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(board->item(40)->numberText->localScale().x, 1.2f);
    EXPECT_FLOAT_EQ(board->item(40)->kenoBall->localScale().x, 1.1f);
    EXPECT_FLOAT_EQ(board->item(40)->kenoBall->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(board->item(41)->localScale().x, 0.9f);
    world.advance(0.5);
    for (int n : {40, 41}) EXPECT_FLOAT_EQ(board->item(n)->localScale().x, 1.0f) << n;
    EXPECT_FLOAT_EQ(board->item(40)->kenoBall->localScale().x, 1.0f);
}

TEST_F(KenoBoardTest, OpeningALocationClearsThePicksAndResizesTheLimit) {
    open(makeLocation(10));
    for (int n : {1, 2, 3, 4}) tap(n);
    int inits = 0;
    // Added after the first opening, so the single event belongs to the second. That opening must
    // drop the four picks, which would exceed the new limit of three.
    board->BoardInitEvent.add([&] { ++inits; });
    open(makeLocation(3));
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(board->selectedNumbers().empty());
    EXPECT_EQ(board->maxSelectsAllowed(), 3);
    EXPECT_EQ(board->pickText->text(), "Pick up to <color=\"white\">3</color> numbers");
    EXPECT_FALSE(board->item(1)->isSelected());
}
