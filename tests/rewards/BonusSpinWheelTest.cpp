/*
 * Checks the bonus wheel from its JSON text up to the paid prize. The first tests parse wheel
 * texts and call the static angle, speed and sound helpers directly, without a popup. The fixture
 * tests open the popup with a context of their own, start a spin by button or flick, and run
 * frames until the reward popup appears. The prize index is fixed and saved in the preferences
 * when the spin starts, so the turn only has to end on it. Paying happens later, together with the
 * removal of that saved index.
 */
#include "RewardsTestSupport.h"

#include "engine/Random.h"
#include "engine/widgets/Label.h"
#include "rewards/BonusSpinWheel.h"
#include "rewards/BonusSpinWheelContext.h"
#include "rewards/BonusSpinWheelItem.h"
#include "rewards/BonusWheelPopup.h"
#include "rewards/RewardPopup.h"
#include "store/AnalyticsManager.h"
#include "store/RecordingAnalytics.h"
#include "util/SoundBank.h"

#include <cmath>
#include <fstream>
#include <sstream>

using velmora::system::PopupId;

namespace {

// If the file can't be opened the result is an empty string, which cannot supply the 16 slices the
// test then asks for.
std::string shippedWheelText() {
    std::ifstream in(ContentDirectory::file(BonusSpinWheelContext::FILE_NAME));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a wheel of 16 slices in which only entry 0 can be replaced, so a faulty slice is always
// reported as entry 0. The weights are pasted in unchecked, which lets a case pass a wrong count,
// a negative number or a string.
std::string wheelText(const std::string& weights,
                      const std::string& firstSlice = R"({"_rewardType": "COINS", "_amount": 100})") {
    std::string slices = firstSlice;
    for (int i = 1; i < 16; ++i)
        slices += R"(, {"_rewardType": "POWERUPS", "_amount": 2, "_isJackpotSlice": true})";
    return R"({"_slices": [)" + slices + R"(], "_sliceWeights": )" + weights + "}";
}

// Sixteen times 0.0625 is exactly 1, so with these weights a rejected text can only be rejected
// for its slices.
const std::string kEven =
    "[0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, "
    "0.0625, 0.0625, 0.0625, 0.0625, 0.0625]";

TEST(BonusSpinWheelContextTest, TheShippedWheelLoadsAndFaultsNameTheFileEntryAndKey) {
    BonusSpinWheelContext shipped;
    std::vector<std::string> errors;
    ASSERT_TRUE(BonusSpinWheelContext::parse(shippedWheelText(), shipped, errors))
        << ::testing::PrintToString(errors);
    EXPECT_EQ(shipped.slices().size(), 16u);
    double sum = 0;
    // Summed in double and compared with a tolerance because the weights are floats; 0.001 is the
    // same margin the parser names in its own error.
    for (float w : shipped.sliceWeights()) sum += w;
    EXPECT_NEAR(sum, 1.0, 0.001);

    const std::string zeros = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    // Each text is paired with one complete message. The row ending in -0.1 also sums to 0.9, and
    // the last row has no weights at all, so a text can hold more than one fault.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {wheelText(zeros),
         "bonus_wheel.json: _sliceWeights: every weight is 0: no slice could ever be drawn"},
        {wheelText("[1]"), "bonus_wheel.json: _sliceWeights: expected 16 weights, got 1"},
        {wheelText("[0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.1]"),
         "bonus_wheel.json: _sliceWeights entry 15: expected a chance of 0 or more, got -0.1"},
        {wheelText("[0.5, \"x\", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5]"),
         "bonus_wheel.json: _sliceWeights entry 1: expected a chance of 0 or more, got \"x\""},
        {wheelText("[0.5, 0.4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"),
         "bonus_wheel.json: _sliceWeights: the weights sum to 0.9, expected 1 ± 0.001"},
        {wheelText(kEven, R"({"_rewardType": "GEMS", "_amount": 100})"),
         "bonus_wheel.json: _slices entry 0: _rewardType: expected \"COINS\" or \"POWERUPS\", got \"GEMS\""},
        {wheelText(kEven, R"({"_rewardType": "COINS", "_amount": 0})"),
         "bonus_wheel.json: _slices entry 0: _amount: expected a whole amount from 1 to 100000000, got 0"},
        {R"({"_slices": []})", "bonus_wheel.json: _slices: expected 16 slices, got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        BonusSpinWheelContext wheel;
        errors.clear();
        EXPECT_FALSE(BonusSpinWheelContext::parse(c.text, wheel, errors));
        // Looks for the message among all those reported instead of comparing the whole list, so
        // further errors for the same text don't fail the case.
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end())
            << ::testing::PrintToString(errors);
        // A failed parse must leave the output without slices. The wheel is new in each pass, so
        // nothing from an earlier case can hide a partly filled one.
        EXPECT_TRUE(wheel.slices().empty());
    }
}

TEST(BonusSpinWheelMathTest, TheTurnEndsWithThePrizeUnderThePointerAfterAtLeastOneFullTurn) {
    // With 22.5 degrees a slice, prize 2 sits at 45. From 100 going down it is 55 away, plus a
    // full turn: 415. Going up it is 305 away, plus a full turn: 665. A wheel already at the
    // prize, such as -315, which equals 45, turns exactly 360.
    struct Case {
        float angle;
        int prize;
        int direction;
        float turn;
    } cases[] = {
        {100, 2, -1, 415},
        {100, 2, 1, 665},
        {0, 0, -1, 360},
        {-315, 2, -1, 360},
        // A wheel that went round the positive way before still makes its turn.
        {765, 2, 1, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const float turn = BonusSpinWheel::rotationNeeded(c.angle, c.prize, c.direction);
        EXPECT_NEAR(turn, c.turn, 1e-3);
        EXPECT_GE(turn, 360.0f);
        // std::fmod keeps the sign of its first argument, so one call isn't enough: 100 - 415
        // gives -315, adding 360 gives 45, and the outer call brings results of 360 or more back
        // into range.
        const float end = std::fmod(std::fmod(c.angle + c.direction * turn, 360.0f) + 360.0f, 360.0f);
        EXPECT_NEAR(end, c.prize * BonusSpinWheel::DEGREES_PER_SLICE, 1e-3);
    }
    // With the whole turn still ahead the speed is 10; with 0.1 of 415 degrees left it stops
    // falling at kMinTickSpeed, so the wheel never slows to a standstill short of its prize.
    EXPECT_FLOAT_EQ(BonusSpinWheel::decelerationSpeed(415, 415), 10.0f);
    EXPECT_FLOAT_EQ(BonusSpinWheel::decelerationSpeed(0.1f, 415), BonusSpinWheel::kMinTickSpeed);
    EXPECT_FLOAT_EQ(BonusSpinWheel::tickHoldSeconds(15), 0.0f);
    EXPECT_FLOAT_EQ(BonusSpinWheel::tickHoldSeconds(0.4f), 0.33f);
    // At full speed the wheel ticks on every 0.02-s step; each tick must be over before the next.
    EXPECT_LT(SoundBank::synthesize(toString(SoundManager::Sound::SCROLL), 22050).size(), 22050u / 50);
}

class BonusSpinWheelTest : public RewardsTest {
protected:
    BonusSpinWheelTest() {
        AnalyticsManager::resetInstance();
        // The manager takes ownership of the recorder and the fixture keeps a plain pointer to it.
        // Resetting first gives each test its own counts; after the reset in the destructor the
        // pointer must not be used.
        analytics = AnalyticsManager::instance()->install(std::make_unique<RecordingAnalytics>());
    }
    ~BonusSpinWheelTest() override { AnalyticsManager::resetInstance(); }

    BonusSpinWheelContext context(const std::string& weights) {
        BonusSpinWheelContext wheel;
        std::vector<std::string> errors;
        EXPECT_TRUE(BonusSpinWheelContext::parse(wheelText(weights), wheel, errors))
            << ::testing::PrintToString(errors);
        return wheel;
    }
    // Opens the wheel and waits until it takes a spin.
    BonusSpinWheel* openWheel(BonusSpinWheelContext wheelContext) {
        BonusWheelPopup::open([this] { calls.push_back("wheel closed"); });
        w.frame();
        auto* popup = w.manager->getOpenPopup<BonusWheelPopup>(PopupId::BONUS_WHEEL);
        EXPECT_NE(popup, nullptr);
        if (popup == nullptr) return nullptr;
        // The context has to be replaced before init runs, so that the wheel is set up with the
        // test's slices and weights and not with those it opened with.
        popup->wheel()->setWheelContext(std::move(wheelContext));
        popup->init();
        // The limit of 600 frames turns a wheel that never becomes ready into a failed check
        // instead of an endless loop.
        for (int i = 0; i < 600 && !popup->wheel()->interactable(); ++i) w.frame();
        EXPECT_TRUE(popup->wheel()->interactable());
        return popup->wheel();
    }
    // Runs the spin to its stop; the frames it took.
    int spinToStop(BonusSpinWheel* wheel) {
        int frames = 0;
        // Stops as soon as the wheel reports no spin or no direction, and after 1200 frames at the
        // latest.
        while (wheel->spinning() && wheel->velocityDirection() != 0 && frames < 60 * 20) {
            w.frame();
            ++frames;
            if (w.manager->getOpenPopup<RewardPopup>(PopupId::REWARDS) != nullptr) break;
        }
        return frames;
    }
    static float offPrize(const BonusSpinWheel* wheel) {
        const float target = wheel->rewardIndex() * BonusSpinWheel::DEGREES_PER_SLICE;
        // std::remainder gives the signed distance to the nearest full turn. A wheel at -314.8
        // with its prize at 45 differs by -359.8, which comes out as 0.2 degrees off.
        return std::remainder(wheel->wheelAngle() - target, 360.0f);
    }

    RecordingAnalytics* analytics = nullptr;
};

TEST_F(BonusSpinWheelTest, AButtonSpinTurnsClockwiseStopsOnThePrizeAndPaysItOnce) {
    engine::Random::seed(3);
    // All the weight is on one slice, so the drawn prize is certain.
    const std::string onlySlice0 = "[1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    BonusSpinWheel* wheel = openWheel(context(onlySlice0));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->_items[3]->amountText->plainText(), "2");
    const int coins = user()->Coins();
    const float before = wheel->wheelAngle();
    wheel->onSpinClick();
    // Created after the click, so the write that saved the drawn prize is left out and only those
    // of the payout are counted.
    WriteCounter writes(w.preferences);
    EXPECT_EQ(wheel->velocityDirection(), -1);
    EXPECT_FLOAT_EQ(wheel->wheelAngularVelocity(), BonusSpinWheel::MAX_ANGULAR_VELOCITY);
    // The index is already saved while the wheel has yet to turn. The default of -1 tells a
    // missing key from slice 0.
    EXPECT_EQ(w.preferences.getInt(BonusSpinWheel::SAVED_WHEEL_REWARD_KEY, -1), 0);
    w.world.advanceFrames(6);
    EXPECT_LT(wheel->wheelAngle(), before);
    // Spinning, the wheel takes no second spin or drag.
    wheel->flick(20);
    EXPECT_EQ(wheel->velocityDirection(), -1);

    spinToStop(wheel);
    advance(3.0);
    EXPECT_EQ(wheel->rewardIndex(), 0);
    EXPECT_LE(std::abs(offPrize(wheel)), 0.4f);
    advance(1.2);
    EXPECT_EQ(user()->Coins(), coins + 100);
    ASSERT_EQ(analytics->count("bonus_wheel"), 1u);
    EXPECT_EQ(analytics->last("bonus_wheel")->parameters,
              (AnalyticsParameters{{"reward", "COINS"}, {"amount", "100"}}));
    EXPECT_FALSE(w.preferences.hasKey(BonusSpinWheel::SAVED_WHEEL_REWARD_KEY));
    // The coins and the deletion of the drawn prize: one device write.
    EXPECT_EQ(writes.looseWrites, 0);
    EXPECT_EQ(writes.commits, 1);

    w.manager->getOpenPopup<RewardPopup>(PopupId::REWARDS)->close();
    advance(5.0);
    EXPECT_EQ(calls, std::vector<std::string>{"wheel closed"});
    // The balance is compared again after both popups have gone, to show that closing them doesn't
    // pay a second time.
    EXPECT_EQ(user()->Coins(), coins + 100);
}

TEST_F(BonusSpinWheelTest, AStoredPrizeIsPaidWhateverTheWeightsAndOneOutsideTheSlicesIsDrawnAgain) {
    struct Case {
        int stored;
        // Index 5 is a valid slice and is kept although its weight is 0. 99 and -7 lie outside 0
        // to 15, so a new draw replaces them, and the weights allow only slice 2.
        int expected;
    } cases[] = {{5, 5}, {99, 2}, {-7, 2}};
    const std::string onlySlice2 = "[0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        w.preferences.setInt(BonusSpinWheel::SAVED_WHEEL_REWARD_KEY, c.stored);
        BonusSpinWheel* wheel = openWheel(context(onlySlice2));
        ASSERT_NE(wheel, nullptr);
        wheel->flick(20);
        EXPECT_EQ(wheel->velocityDirection(), 1);
        // A flick of 20 starts at the maximum speed, whereas the -12 in the slow release test
        // keeps its own speed of 12.
        EXPECT_FLOAT_EQ(wheel->wheelAngularVelocity(), BonusSpinWheel::MAX_ANGULAR_VELOCITY);
        EXPECT_EQ(wheel->rewardIndex(), c.expected);
        spinToStop(wheel);
        advance(3.0);
        EXPECT_LE(std::abs(offPrize(wheel)), 0.4f);
        advance(1.2);
        auto* reward = w.manager->getOpenPopup<RewardPopup>(PopupId::REWARDS);
        ASSERT_NE(reward, nullptr);
        reward->close();
        // Gives the wheel popup time to close, because the next pass opens a new one under the
        // same id.
        advance(5.0);
        EXPECT_EQ(w.manager->getOpenPopup<BonusWheelPopup>(PopupId::BONUS_WHEEL), nullptr);
    }
    // Slice 5 pays powerups; slice 2 twice more of them.
    EXPECT_EQ(analytics->count("bonus_wheel"), 3u);
}

TEST_F(BonusSpinWheelTest, ASlowReleaseLeavesTheWheelWhereItWasDragged) {
    BonusSpinWheel* wheel = openWheel(context(kEven));
    ASSERT_NE(wheel, nullptr);
    // 9.9 is too slow to start a spin and 12 is enough. The sign of the flick sets the direction
    // and its size the speed.
    wheel->flick(9.9f);
    EXPECT_FALSE(wheel->spinning());
    wheel->flick(-12);
    EXPECT_TRUE(wheel->spinning());
    EXPECT_EQ(wheel->velocityDirection(), -1);
    EXPECT_FLOAT_EQ(wheel->wheelAngularVelocity(), 12.0f);
}

}  // namespace
