/*
 * Tests the coin, powerup and level counters of the top bar by changing the profile and moving the
 * clock. Each counter listens to the profile's update and animates towards the new value, so the
 * tests look at the text partway, at the landing and after a settle. Coins count up but show a
 * loss at once, while powerups count both ways. At a table a coin gain also punches the label by
 * its size against the bet, and a big win must keep pace with the overlay's own count. settle()
 * has to run before most changes, or the opening count from zero would mix into the result.
 */
#include "hud/HudTestSupport.h"

#include "engine/widgets/Image.h"
#include "hud/Notif.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoGame.h"

#include <algorithm>
#include <cmath>

namespace {

bool sameColor(engine::Color a, engine::Color b) {
    // A tolerance of 0.01 per channel absorbs rounding left by a fade. Alpha is not compared.
    return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f;
}

using CoinDisplayTest = HudTest;

TEST_F(CoinDisplayTest, CountsUpFromZeroToTheBalanceWhenFirstShownAndLightsUpMeanwhile) {
    TopHud* hud = createTopHud();
    ASSERT_NE(hud, nullptr);
    CoinDisplay* coins = hud->coinDisplay;
    // Partway through the first count, so the amount must lie strictly between 0 and 1,000. The
    // limits stay loose so as not to pin the easing curve.
    w.world.advance(0.25);
    const long long halfway = amountOf(coins->amountText->text());
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1000);
    EXPECT_EQ(coins->lastAmount(), -1);  // stored when the count lands

    w.world.advance(0.35);
    EXPECT_EQ(coins->amountText->text(), "1,000");
    EXPECT_EQ(coins->lastAmount(), 1000);
    EXPECT_TRUE(sameColor(coins->amountText->color(), CoinDisplay::kGainColor));

    w.world.advance(2.4);  // 0.25 s later it fades back over 2 s
    EXPECT_TRUE(sameColor(coins->amountText->color(), engine::Color::white()));
}

TEST_F(CoinDisplayTest, SpendingShowsTheNewBalanceAtOnceWithoutColour) {
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();
    user()->setCoins(990);
    // Checked before any frame runs: the new text is set by the profile's update itself and not by
    // an animation.
    EXPECT_EQ(coins->amountText->text(), "990");
    EXPECT_EQ(coins->lastAmount(), 990);
    w.world.advance(0.2);
    EXPECT_TRUE(sameColor(coins->amountText->color(), engine::Color::white()));
    EXPECT_FLOAT_EQ(coins->amountTextTransform->localScale().x, 1);
}

TEST_F(CoinDisplayTest, ProfileUpdatesThatLeaveTheBalanceAloneDoNotRestartTheCount) {
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();
    user()->setCoins(1500);
    w.world.advance(0.3);
    // Raised in the middle of or just after the count to 1,500. If it restarted the count, the
    // text would still be short of the total 0.3 s later.
    user()->setExperience(5);  // any change raises the profile's update
    w.world.advance(0.3);
    EXPECT_EQ(coins->amountText->text(), "1,500");
    EXPECT_EQ(coins->lastAmount(), 1500);
}

TEST_F(CoinDisplayTest, ASpendDuringACountUpShowsTheSpentBalance) {
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();
    user()->setCoins(50000);
    w.world.advance(0.2);
    // The count towards 50,000 is still running. It must be stopped, or its next frame would write
    // over the 200; the check after settle() catches that.
    user()->setCoins(200);
    EXPECT_EQ(coins->amountText->text(), "200");
    settle();
    EXPECT_EQ(coins->amountText->text(), "200");
    EXPECT_EQ(coins->lastAmount(), 200);
    EXPECT_TRUE(sameColor(coins->amountText->color(), engine::Color::white()));
}

TEST(CoinDisplayPunch, ScaleFollowsTheGainAgainstTheBet) {
    struct Case {
        long long gain;
        long long bet;
        float scale;
    };
    // The steps lie at more than 8, 5, 3 and 1 times the bet, and an exact multiple stays on the
    // lower step: 801 at 100 gives 1.5 but 800 gives 1.3. The last row is nine times its bet with
    // a gain of 18,000,000,000, which does not fit in 32 bits.
    const Case cases[] = {
        {801, 100, 1.5f},
        {800, 100, 1.3f},
        {600, 100, 1.3f},
        {501, 100, 1.3f},
        {500, 100, 1.2f},
        {301, 100, 1.2f},
        {300, 100, 1.1f},
        {101, 100, 1.1f},
        {100, 100, 1.0f},
        {1, 100, 1.0f},
        {2000000000LL * 9, 2000000000LL, 1.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CoinDisplay::punchScale(c.gain, c.bet), c.scale) << c.gain << " at " << c.bet;
    }
}

// The largest scale the label reaches while the clock runs.
float peakScale(engine::World& world, engine::Object* label, double seconds) {
    // Starts from the current scale and samples after each frame at 60 frames to the second, so a
    // punch that rises and falls inside the window is still seen.
    float peak = label->localScale().x;
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
        world.advanceFrames(1);
        peak = std::max(peak, label->localScale().x);
    }
    return peak;
}

TEST_F(CoinDisplayTest, AtTheTableAGainPunchesTheLabelByItsSizeAgainstTheBet) {
    user()->setLevel(5);  // opens the 100 bet
    KenoGame::create();
    ASSERT_NE(KenoGame::instance(), nullptr);
    KenoGame::instance()->setBet(100);
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();

    user()->setCoins(1600);  // +600 at a bet of 100
    // 600 is six times the bet, over 5 but not over 8, hence 1.3.
    EXPECT_NEAR(peakScale(w.world, coins->amountTextTransform, 0.7), 1.3f, 1e-4);
    w.world.advance(2.5);
    EXPECT_NEAR(coins->amountTextTransform->localScale().x, 1.0f, 1e-4);
    EXPECT_EQ(coins->amountText->text(), "1,600");

    // 100 at a bet of 100 is exactly one bet, and a punch needs more than that.
    user()->setCoins(1700);  // a gain of one bet does not punch
    EXPECT_FLOAT_EQ(peakScale(w.world, coins->amountTextTransform, 1.0), 1.0f);
}

TEST_F(CoinDisplayTest, ABigWinCountsOnTheBarInStepWithTheOverlay) {
    KenoGame::create();
    KenoGame* table = KenoGame::instance();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->bigWinAnimation, nullptr);
    table->setBet(10);
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();

    // The order the table awards a big round in: the credit, the overlay, then the event.
    user()->setCoins(1000 + 2500);
    table->bigWinAnimation->init(2500, false, false, {});
    table->BigWinEvent.raise(2500, false);
    const engine::Label* overlay = table->bigWinAnimation->winAmountText;
    long long seenBelowTotal = 0;
    // 150 frames are 2.5 seconds, during which both counts are compared on each frame.
    for (int frame = 0; frame < 150; ++frame) {
        w.world.advanceFrames(1);
        const long long bar = amountOf(coins->amountText->text());
        // The leading plus is cut off because amountOf returns -1 for a character that is neither
        // a digit nor a comma.
        const long long won = amountOf(overlay->text().substr(1));  // "+1,234"
        // The bar began at 1,000, so its gain is the text less 1,000. One coin of difference is
        // allowed for rounding.
        EXPECT_NEAR(static_cast<double>(bar - 1000), static_cast<double>(won), 1.0) << "frame " << frame;
        if (bar < 3500) ++seenBelowTotal;
    }
    // Two counters that both jumped to the total would also agree, so more than 100 of the 150
    // frames must show an unfinished count.
    EXPECT_GT(seenBelowTotal, 100) << "the bar ran ahead of the overlay";
    w.world.advance(0.5);
    EXPECT_EQ(coins->amountText->text(), "3,500");
    EXPECT_EQ(coins->lastAmount(), 3500);
}

TEST_F(CoinDisplayTest, AwayFromTheTableGainsAreNotPunched) {
    CoinDisplay* coins = createTopHud()->coinDisplay;
    settle();
    user()->setCoins(10000000);
    // Even ten million coins leave the scale at 1, because there is no table and so no bet to
    // measure the gain against.
    EXPECT_FLOAT_EQ(peakScale(w.world, coins->amountTextTransform, 1.0), 1.0f);
    EXPECT_EQ(coins->amountText->text(), "10,000,000");
}

using PowerupDisplayTest = HudTest;

TEST_F(PowerupDisplayTest, CountsToEveryNewCountUpOrDown) {
    PowerupDisplay* powerups = createTopHud()->powerupDisplay;
    w.world.advance(0.3);
    EXPECT_EQ(powerups->amountText->text(), "3");
    EXPECT_EQ(powerups->lastAmount(), 3);

    user()->setPowerups(1000);
    w.world.advance(0.1);
    const long long between = amountOf(powerups->amountText->text());
    EXPECT_GT(between, 3);
    EXPECT_LT(between, 1000);
    w.world.advance(0.2);
    EXPECT_EQ(powerups->amountText->text(), "1,000");

    user()->setPowerups(0);
    // No frame has passed yet, so the old count is still on screen, unlike a coin loss, which
    // shows at once.
    EXPECT_EQ(powerups->amountText->text(), "1,000");  // a loss counts down too
    w.world.advance(0.3);
    EXPECT_EQ(powerups->amountText->text(), "0");
    EXPECT_EQ(powerups->lastAmount(), 0);
}

TEST_F(PowerupDisplayTest, ACountInterruptedByAnotherLandsOnTheLatest) {
    PowerupDisplay* powerups = createTopHud()->powerupDisplay;
    w.world.advance(0.3);
    user()->setPowerups(50);
    w.world.advance(0.1);
    // Comes 0.1 s into the count to 50. Should the older count live on, it would land on 50 and
    // spoil both the text and the stored amount.
    user()->setPowerups(2);
    w.world.advance(1.0);
    EXPECT_EQ(powerups->amountText->text(), "2");
    EXPECT_EQ(powerups->lastAmount(), 2);
}

using LevelDisplayTest = HudTest;

TEST(LevelDisplayFill, TheBarKeepsASliverAndSpreadsTheLevelOverTheRest) {
    struct Case {
        float xp;
        float parameter;
    };
    // The parameter is 0.09 + 0.91 * xp, so 0.5 gives 0.09 + 0.455 = 0.545. Values outside 0 to 1
    // are clamped, and NaN falls back to the sliver of 0.09.
    const Case cases[] = {{0.0f, 0.09f},  {0.5f, 0.545f}, {1.0f, 1.0f},
                          {-0.3f, 0.09f}, {2.0f, 1.0f},   {NAN, 0.09f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(LevelDisplay::fillParameterFor(c.xp), c.parameter, 1e-6) << c.xp;
    }
}

TEST_F(LevelDisplayTest, StartsAtTheProfilesLevelAtOnceAndAnimatesLaterChanges) {
    // The profile is set before the bar is built, so the first display must show it without an
    // animation from empty.
    user()->setLevel(3);
    user()->setExperience(velmora::data::UserInfo::requiredXpFor(3) / 4);
    const float startXp = user()->experiencePercentage();
    ASSERT_GT(startXp, 0.0f);

    LevelDisplay* level = createTopHud()->levelDisplay;
    engine::Image* bar = level->fillImage;
    EXPECT_EQ(level->levelText->text(), "<size=40>LEVEL:</size> 3");
    // The material receives the mapped parameter, which includes the sliver, while fillAmount
    // receives the plain fraction. Both have to move together.
    EXPECT_NEAR(bar->materialFloat("_Amount"), LevelDisplay::fillParameterFor(startXp), 1e-6);
    EXPECT_NEAR(bar->fillAmount(), startXp, 1e-6);

    user()->setExperience(velmora::data::UserInfo::requiredXpFor(3) * 3 / 4);
    const float target = LevelDisplay::fillParameterFor(user()->experiencePercentage());
    w.world.advance(0.25);
    const float halfway = bar->materialFloat("_Amount");
    // The margin of 0.01 at each end shows that the bar is truly on its way and neither stuck nor
    // already there.
    EXPECT_GT(halfway, LevelDisplay::fillParameterFor(startXp) + 0.01f);
    EXPECT_LT(halfway, target - 0.01f);
    w.world.advance(0.35);
    EXPECT_NEAR(bar->materialFloat("_Amount"), target, 1e-5);
    EXPECT_NEAR(bar->fillAmount(), user()->experiencePercentage(), 1e-5);
}

TEST_F(LevelDisplayTest, ALevelUpShowsTheNewLevelInTheAmountFormat) {
    LevelDisplay* level = createTopHud()->levelDisplay;
    // Passes the first level's requirement by 10. The text must change to level 2 at once, while
    // the bar needs the time below to reach its place.
    user()->setExperience(velmora::data::UserInfo::requiredXpFor(1) + 10);
    EXPECT_EQ(level->levelText->text(), "<size=40>LEVEL:</size> 2");
    w.world.advance(0.6);
    EXPECT_NEAR(level->fillImage->materialFloat("_Amount"),
                LevelDisplay::fillParameterFor(user()->experiencePercentage()), 1e-5);

    level->setLevelDisplay(1234, 0.5f, true);
    EXPECT_EQ(level->levelText->text(), "<size=40>LEVEL:</size> 1,234");
}

TEST_F(LevelDisplayTest, ATapPopsTheLevelNoticeInForAWhile) {
    LevelDisplay* level = createTopHud()->levelDisplay;
    Notif* notice = level->notif;
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->showing());
    EXPECT_FLOAT_EQ(notice->canvasGroup()->alpha(), 0);
    EXPECT_FALSE(notice->notifText->text().empty());

    level->click();
    // The notice counts as showing from the tap on, before its pop-in has finished.
    EXPECT_TRUE(notice->showing());
    w.world.advance(0.2);
    EXPECT_FLOAT_EQ(notice->localScale().x, 1);
    EXPECT_FLOAT_EQ(notice->canvasGroup()->alpha(), 1);
    EXPECT_TRUE(notice->canvasGroup()->blocksRaycasts());

    w.world.advance(3.0);
    EXPECT_FALSE(notice->showing());
    EXPECT_FLOAT_EQ(notice->localScale().x, 0);
    // Once hidden it must let taps through again, or an invisible notice would cover what lies
    // beneath it.
    EXPECT_FALSE(notice->canvasGroup()->blocksRaycasts());
}

}  // namespace
