/*
 * Checks the general helpers: weighted draws, countdown texts, Unix time, number comparison,
 * e-mail matching, screen shape, delayed callbacks, logging and screenshots. Many tests walk a
 * table of inputs and expected results. Those that depend on time, zone, screen or chance first
 * pin it with a manual clock, a scoped zone, a scoped device or a fixed seed. The callback tests
 * use a world and advance it by hand, since nothing fires until frames pass. Root object,
 * screenshot hook, log sink and app info are shared by the whole process, so tests that set them
 * put them back.
 */
#include "util/Utils.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/FakeDeviceInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kNow = 1'766'448'000'000;  // 2025-12-23 00:00:00 UTC

// Gives milliseconds, so hms(1, 2, 3) is 3,723,000. The LL factors keep the arithmetic in 64 bits.
std::int64_t hms(int h, int m, int s) {
    return ((h * 60LL + m) * 60LL + s) * 1000LL;
}

// Runs a test in a fixed time zone with daylight saving, and restores the process zone afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The text is copied because setenv below may invalidate the pointer from getenv. The flag
        // tells a TZ that was unset from one that was set but empty.
        if (const char* old = std::getenv("TZ")) _old = old, _had = true;
        setenv("TZ", tz, 1);
        // setenv changes just the environment; tzset makes the C library read the zone again.
        tzset();
    }
    ~ScopedTimeZone() {
        if (_had) {
            setenv("TZ", _old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string _old;
    bool _had = false;
};

// Clears the global device at the end and does not bring back an earlier one, so two of these must
// not overlap.
class ScopedDevice {
public:
    ScopedDevice(int width, int height) {
        device.width = width;
        device.height = height;
        device.safe = {0, 0, width, height};
        engine::DeviceInfo::setInstance(&device);
    }
    ~ScopedDevice() { engine::DeviceInfo::setInstance(nullptr); }
    engine::FakeDeviceInfo device;
};

}  // namespace

// --- chance and words ---------------------------------------------------------------------------

TEST(UtilsWeightedRandom, FollowsTheWeights) {
    // A fixed seed gives the same draws on every run, so the tolerance below cannot fail by chance
    // now and then.
    engine::Random::seed(1234);
    const std::vector<float> weights{0.2f, 0.3f, 0.5f};
    std::vector<int> hits(3, 0);
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        const int index = Utils::weightedRandom(weights);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        ++hits[static_cast<std::size_t>(index)];
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // With 30000 draws the standard deviation for a weight of 0.5 is about 0.003, so 0.015
        // leaves ample room while still catching a skewed draw.
        EXPECT_NEAR(static_cast<double>(hits[i]) / kDraws, weights[i], 0.015) << "index " << i;
    }
}

TEST(UtilsWeightedRandom, BothNamesDrawTheSameWay) {
    const std::vector<float> weights{0.1f, 0.6f, 0.3f};
    std::vector<int> a, b;
    engine::Random::seed(42);
    for (int i = 0; i < 100; ++i) a.push_back(Utils::weightedRandom(weights));
    // Seeding again restarts the same random sequence. The lists match only if both functions turn
    // it into indices alike.
    engine::Random::seed(42);
    for (int i = 0; i < 100; ++i) b.push_back(Utils::weightedRandomIndex(weights));
    EXPECT_EQ(a, b);
}

TEST(UtilsWeightedRandom, ZeroWeightsAreNeverDrawnAndTheRestKeepTheirProportions) {
    engine::Random::seed(7);
    struct Case {
        std::vector<float> weights;
        std::vector<double> expected;
    } cases[] = {
        // A draw of 0 used to land on the first slice, weight or not.
        {{0.0f, 0.0f, 1.0f, 0.0f}, {0, 0, 1, 0}},
        // Weights summing to one half are scaled up, not padded with misses that fall on slice 0.
        {{0.0f, 0.5f}, {0, 1}},
        {{0.1f, 0.3f, 0.0f}, {0.25, 0.75, 0}},
        // Negative and NaN weights are no chance at all.
        {{-1.0f, 0.5f, std::nanf("")}, {0, 1, 0}},
    };
    // The third case expects 0.1 / (0.1 + 0.3) = 0.25 for its first weight; the zero weight adds
    // nothing to the sum.
    constexpr int kDraws = 4000;
    for (const Case& c : cases) {
        std::vector<int> hits(c.weights.size(), 0);
        for (int i = 0; i < kDraws; ++i) ++hits[static_cast<std::size_t>(Utils::weightedRandom(c.weights))];
        for (std::size_t i = 0; i < hits.size(); ++i) {
            // Slices without a chance are compared exactly. The tolerance of 0.03 would let up to
            // 120 of the 4000 draws land there unnoticed.
            if (c.expected[i] == 0)
                EXPECT_EQ(hits[i], 0) << "index " << i;
            else
                EXPECT_NEAR(static_cast<double>(hits[i]) / kDraws, c.expected[i], 0.03) << "index " << i;
        }
    }
    // With nothing to draw the answer is still 0, so a caller with an empty list must not use the
    // result as an index.
    EXPECT_EQ(Utils::weightedRandom({}), 0);
    EXPECT_EQ(Utils::weightedRandom({0.0f, 0.0f}), 0);
}

TEST(UtilsPluralize, OnlyExactlyOneIsSingular) {
    struct Case {
        const char* word;
        int count;
        const char* expected;
    } cases[] = {{"Day", 1, "Day"}, {"Day", 0, "Days"}, {"time", 2, "times"}, {"Day", -1, "Days"}};
    for (const Case& c : cases) EXPECT_EQ(Utils::pluralize(c.word, c.count), c.expected) << c.count;
}

// --- countdowns ---------------------------------------------------------------------------------

TEST(UtilsCountdown, ShortCountdownShowsHoursOnlyWhenThereAreAny) {
    // The clock stands still at kNow, so each target lies exactly aheadMs away however long the
    // test takes.
    engine::ManualClock clock(kNow);
    engine::ScopedClock scoped(&clock);
    struct Case {
        std::int64_t aheadMs;
        const char* expected;
    } cases[] = {
        {-5000, "00:00"},
        {0, "00:00"},
        {hms(1, 2, 3), "1:02:03"},
        {hms(0, 2, 5), "02:05"},
        {hms(0, 59, 59), "59:59"},
        {hms(23, 0, 0), "23:00:00"},
        {hms(25, 0, 1), "1:00:01"},  // whole days are not part of this short form
        {999, "00:00"},
    };
    // Past targets stop at zero, and part seconds are cut off: 999 ms shows as 00:00. For 25:00:01
    // the whole day is dropped, which leaves 1:00:01.
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::convertTimerString(engine::DateTime::utc(kNow + c.aheadMs)), c.expected)
            << c.aheadMs;
    }
}

TEST(UtilsCountdown, SpanCountdown) {
    struct Case {
        std::int64_t ms;
        const char* expected;
    } cases[] = {
        {0, "00:00"},
        {hms(0, 5, 7), "05:07"},
        {hms(3, 4, 5), "3:04:05"},
        {hms(23, 59, 59), "23:59:59"},
        {-hms(0, 0, 3), "00:00"},  // an expiry just passed
    };
    // A span carries its own length, so no clock is set up here.
    for (const Case& c : cases) EXPECT_EQ(Utils::convertTimeSpanString(TimeSpan{c.ms}), c.expected) << c.ms;
}

TEST(UtilsCountdown, LongCountdownWithDays) {
    engine::ManualClock clock(kNow);
    engine::ScopedClock scoped(&clock);
    // daysOnly shortens the text to a day count once a full day is left: 26 hours give "1 Day",
    // but ten minutes still give "10:00". With emptyMinutes false, a time under one minute loses
    // its "00:" and its leading zero, so 9 seconds read "9" instead of "00:09".
    struct Case {
        std::int64_t aheadMs;
        bool daysOnly;
        bool emptyMinutes;
        const char* expected;
    } cases[] = {
        {hms(26, 3, 4), false, true, "1:02:03:04"}, {hms(26, 3, 4), true, true, "1 Day"},
        {hms(72, 0, 0), true, true, "3 Days"},      {hms(24 * 12 + 1, 0, 9), false, true, "12:01:00:09"},
        {hms(2, 0, 5), false, true, "2:00:05"},     {hms(0, 10, 0), true, true, "10:00"},
        {hms(0, 0, 45), false, true, "00:45"},      {hms(0, 0, 45), false, false, "45"},
        {hms(0, 0, 9), false, false, "9"},          {hms(0, 0, 9), false, true, "00:09"},
        {-hms(1, 0, 0), false, false, "0"},         {-hms(1, 0, 0), false, true, "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::convertTimerString(engine::DateTime::utc(kNow + c.aheadMs), c.daysOnly, true,
                                            c.emptyMinutes),
                  c.expected)
            << c.aheadMs << " daysOnly=" << c.daysOnly << " emptyMinutes=" << c.emptyMinutes;
    }
}

TEST(UtilsCountdown, LocalAndUtcTargetsCountTheSameTimeLeft) {
    // New York is five hours behind UTC on this date. Mixing up the two kinds of time would shift
    // the 90 seconds left by hours.
    ScopedTimeZone zone("America/New_York");
    engine::ManualClock clock(kNow);
    engine::ScopedClock scoped(&clock);
    const engine::DateTime utcTarget = engine::DateTime::utc(kNow + hms(0, 1, 30));
    const engine::DateTime localTarget = utcTarget.toLocal();
    for (bool useUtc : {true, false}) {
        EXPECT_EQ(Utils::convertTimerString(utcTarget, false, useUtc), "01:30") << useUtc;
        EXPECT_EQ(Utils::convertTimerString(localTarget, false, useUtc), "01:30") << useUtc;
    }
    // The short form has to respect the kind of its target as well.
    EXPECT_EQ(Utils::convertTimerString(localTarget), "01:30");
}

// --- Unix time ----------------------------------------------------------------------------------

TEST(UtilsUnixTime, RoundTripsWholeMilliseconds) {
    // Berlin is never at UTC, so the local round trip passes only if the offset is applied in both
    // directions.
    ScopedTimeZone zone("Europe/Berlin");
    // The values include times before 1970 and the leap day of 2000. All are whole numbers that a
    // double holds exactly, so the casts below lose nothing.
    for (double x : {0.0, 1.0, -1.0, 1'766'448'000'123.0, 951'782'400'000.0, -86'400'001.0}) {
        const engine::DateTime utc = Utils::FromUnixTimeMilliseconds(x);
        EXPECT_EQ(utc.kind, engine::DateTime::Kind::UTC);
        EXPECT_EQ(Utils::ConvertToUnixTimestamp(utc), static_cast<std::int64_t>(x));
        const engine::DateTime local = Utils::FromUnixTimeMilliseconds(x, false);
        EXPECT_EQ(local.kind, engine::DateTime::Kind::LOCAL);
        EXPECT_EQ(Utils::ConvertToUnixTimestamp(local), static_cast<std::int64_t>(x)) << x;
    }
    // Berlin is an hour ahead in winter.
    EXPECT_EQ(Utils::FromUnixTimeMilliseconds(0, false).calendar().hour, 1);
}

TEST(UtilsUnixTime, FractionsRoundDownAndGarbageStaysInRange) {
    EXPECT_EQ(Utils::ConvertToUnixTimestamp(Utils::FromUnixTimeMilliseconds(1.9)), 1);
    // Rounding goes towards the past, not towards zero: -0.5 becomes -1, where a plain cast would
    // give 0.
    EXPECT_EQ(Utils::ConvertToUnixTimestamp(Utils::FromUnixTimeMilliseconds(-0.5)), -1);
    // Casting NaN, infinity or 1e300 to an integer is undefined in C++, so such input has to be
    // caught before the conversion. NaN becomes the epoch, and too large values end in year 9999.
    EXPECT_EQ(Utils::FromUnixTimeMilliseconds(std::nan("")).unixMs(), 0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Utils::FromUnixTimeMilliseconds(inf).calendar().year, 9999);
    EXPECT_LT(Utils::FromUnixTimeMilliseconds(-inf).unixMs(), 0);
    EXPECT_EQ(Utils::FromUnixTimeMilliseconds(1e300).calendar().year, 9999);
}

// --- numbers ------------------------------------------------------------------------------------

TEST(UtilsAboutEqual, SignsThenMagnitudes) {
    // denorm_min is the smallest positive value of the type; numeric_limits min would be the
    // smallest normal one, which is far larger.
    const float fmin = std::numeric_limits<float>::denorm_min();
    const double dmin = std::numeric_limits<double>::denorm_min();
    struct Case {
        double a, b;
        bool expected;
    } cases[] = {
        {1, 1, true},   {0, -0.0, true}, {-2, -2, true},  {1, -1, false},
        {-1, 1, false}, {0, 1, false},   {1, 1.5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::AboutEqual(static_cast<float>(c.a), static_cast<float>(c.b)), c.expected)
            << c.a << " " << c.b;
        EXPECT_EQ(Utils::AboutEqual(c.a, c.b), c.expected) << c.a << " " << c.b;
    }
    // The tolerance is a single smallest step: fmin away from zero still passes, twice that does
    // not. Next to 1.0 the neighbouring float is already about 1.2e-7 away, so ordinary values
    // have to be identical.
    EXPECT_TRUE(Utils::AboutEqual(0.0f, fmin));
    EXPECT_FALSE(Utils::AboutEqual(0.0f, 2 * fmin));
    EXPECT_FALSE(Utils::AboutEqual(1.0f, std::nextafter(1.0f, 2.0f)));
    EXPECT_TRUE(Utils::AboutEqual(0.0, dmin));
    EXPECT_FALSE(Utils::AboutEqual(1.0, std::nextafter(1.0, 2.0)));
    // Zero has no sign here: it is about equal to the smallest value of either sign.
    EXPECT_TRUE(Utils::AboutEqual(-fmin, 0.0f));
    // NaN is not equal even to itself.
    EXPECT_FALSE(Utils::AboutEqual(std::nanf(""), std::nanf("")));
}

TEST(UtilsUnwrapAngle, NegativeAnglesWrapIntoThePositiveTurn) {
    // Only negative input changes, so 400 stays 400 although it exceeds a turn. For negatives the
    // results equal 360 plus the remainder: -370 leaves -10 and gives 350, and -360 leaves 0 and
    // gives 360, not 0.
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {10, 10}, {400, 400}, {-10, 350}, {-370, 350}, {-360, 360}, {-720.5f, 359.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Utils::unwrapAngle(c.in), c.out) << c.in;
}

// --- e-mail -------------------------------------------------------------------------------------

TEST(UtilsEmail, KnownAddresses) {
    // The domain needs a label, one character of any kind but a line break, then another label. So
    // "a@bcd" passes with c as the separator. "x@a-.com" fails because a label cannot end in a
    // hyphen, and if the hyphen is the separator, the next label would have to start with a dot.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"player@example.com", true},
        {"first.last+keno@mail.example.co", true},
        {"Name <player@example.com>", true},  // a match anywhere counts
        {"a@bcd", true},                      // the dots match any character
        {"a@b.c", true},
        {"PLAYER@EXAMPLE.COM", false},  // case-sensitive
        {"player@", false},
        {"@example.com", false},
        {"player.example.com", false},
        {"", false},
        {"x@a-.com", false},
        {"x@a-b.com", true},
        {"x@a.\ncom", false},  // no line breaks inside
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::IsValidEmail(c.text), c.valid) << c.text;
}

TEST(UtilsEmail, AgreesWithTheRegularExpression) {
    // The expression the forms were specified with, as a regular expression, is the reference.
    const std::regex reference(
        R"re([a-z0-9!#$%&amp;'*+/=?^_`{|}~-]+(?:.[a-z0-9!#$%&amp;'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)re",
        std::regex::ECMAScript);
    // The first alphabet is broad, with line breaks, a capital and a byte beyond ASCII. The second
    // has just five characters, so "@" and separators turn up often and the texts come close to
    // matching.
    struct Round {
        std::string alphabet;
        int maxLength;
        int texts;
    } rounds[] = {{"az09@.-;&!\n\rZ \x80", 10, 20000}, {"a@.-\n", 14, 5000}};
    engine::Random::seed(99);
    for (const Round& round : rounds) {
        const int letters = static_cast<int>(round.alphabet.size());
        for (int i = 0; i < round.texts; ++i) {
            // The upper bound of range is exclusive, as its use as an index below shows, so the +
            // 1 makes maxLength itself possible. Length 0 tests the empty text.
            const int length = engine::Random::range(0, round.maxLength + 1);
            std::string text;
            for (int k = 0; k < length; ++k)
                text += round.alphabet[static_cast<std::size_t>(engine::Random::range(0, letters))];
            // Both sides search for a match anywhere in the text. On a mismatch the text is
            // printed in brackets, so that blanks at its ends show.
            ASSERT_EQ(Utils::IsValidEmail(text), std::regex_search(text, reference)) << "[" << text << "]";
        }
    }
}

TEST(UtilsEmail, LongTextWithoutAnAtSignIsAnsweredAtOnce) {
    // A backtracking matcher takes exponential time here; this must stay a single pass.
    EXPECT_FALSE(Utils::IsValidEmail(std::string(5000, 'a')));
    // Here an "@" is present, but no label can start with a hyphen, so the long tail has to be
    // given up quickly too.
    EXPECT_FALSE(Utils::IsValidEmail(std::string(5000, 'a') + "@-" + std::string(5000, '-')));
    EXPECT_TRUE(Utils::IsValidEmail(std::string(5000, 'a') + "@" + std::string(5000, 'b') + ".c"));
}

// --- screen shape -------------------------------------------------------------------------------

TEST(UtilsScreen, ShapeFromTheDevice) {
    // The ratio is the longer side over the shorter, so a screen turned by 90 degrees gives the
    // same result. A ratio of 2.0 is about 1.125 times 16:9 and counts as wide. A screen of 0 by 0
    // falls back to 16:9 instead of dividing by zero.
    struct Case {
        int w, h;
        float exact;
        bool wide;
    } cases[] = {
        {2208, 1242, 2208.0f / 1242.0f, false},
        {1242, 2208, 2208.0f / 1242.0f, false},
        {2048, 1536, 4.0f / 3.0f, false},
        {1536, 2048, 4.0f / 3.0f, false},
        {2436, 1125, 2436.0f / 1125.0f, true},
        {1920, 1080, 16.0f / 9.0f, false},
        {2000, 1000, 2.0f, true},
        {0, 0, 16.0f / 9.0f, false},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so its destructor has cleared the instance before the
        // next device is installed.
        ScopedDevice device(c.w, c.h);
        EXPECT_FLOAT_EQ(Utils::exactAspectRatio(), c.exact) << c.w << "x" << c.h;
        // The two scales divide by slightly different figures, so each is checked against its own.
        EXPECT_FLOAT_EQ(Utils::scaleDelta(), c.exact / 1.77762f);
        EXPECT_FLOAT_EQ(Utils::scaleDeltaUnclamped(), c.exact / Utils::ASPECT_RATIO_16_9);
        EXPECT_EQ(Utils::isWideScreen(), c.wide) << c.w << "x" << c.h;
    }
    ScopedDevice tablet(2048, 1536);
    // 4:3 against about 16:9 gives 1.3333 / 1.77762, or roughly 0.75.
    EXPECT_NEAR(Utils::scaleDelta(), 0.75f, 0.001f);
}

TEST(UtilsScreen, NotchWhenTheSafeAreaIsNarrower) {
    ScopedDevice device(2436, 1125);
    EXPECT_FALSE(Utils::hasNotch());
    // 132 pixels are lost on each side: 2436 - 2 * 132 = 2172.
    device.device.safe = {132, 0, 2172, 1125};
    EXPECT_TRUE(Utils::hasNotch());
    device.device.safe = {0, 0, 2436, 1062};  // only the bottom bar
    EXPECT_FALSE(Utils::hasNotch());
}

TEST(UtilsScreen, ConstantsAreThe32BitValues) {
    // The comparison is exact on purpose: a constant held as a double 1.12 would not equal 1.12f.
    EXPECT_EQ(Utils::ASPECT_RATIO_16_9, 16.0f / 9.0f);
    EXPECT_EQ(Utils::WIDE_SCREEN_START_DELTA, 1.12f);
}

// --- delayed callbacks --------------------------------------------------------------------------

class UtilsTimeout : public ::testing::Test {
protected:
    // Runs before the world is destroyed, so the shared root does not carry an object of this
    // world into the next test.
    void TearDown() override { Utils::setRootObject(nullptr); }
    engine::World world;
};

TEST_F(UtilsTimeout, FiresOnceAfterTheDelay) {
    engine::Object* owner = world.instantiate<engine::Object>("owner");
    int calls = 0;
    // leanSetTimeout takes the owner either last, as here, or first, as in the tests below; the
    // order of delay and callback stays the same.
    engine::TweenHandle h = Utils::leanSetTimeout(
        1.0f, [&] { ++calls; }, owner);
    EXPECT_TRUE(h.isActive());
    world.advance(0.9);
    EXPECT_EQ(calls, 0);
    world.advance(0.2);
    EXPECT_EQ(calls, 1);
    // Goes well past the delay again to show that the callback does not repeat.
    world.advance(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(h.isActive());
}

TEST_F(UtilsTimeout, DroppedWhenTheOwnerGoesOrItsTweensAreStopped) {
    engine::Object* destroyed = world.instantiate<engine::Object>("destroyed");
    engine::Object* stopped = world.instantiate<engine::Object>("stopped");
    int calls = 0;
    Utils::leanSetTimeout(destroyed, 0.5f, [&] { ++calls; });
    engine::TweenHandle h = Utils::leanSetTimeout(stopped, 0.5f, [&] { ++calls; });
    world.advance(0.25);
    // Both timeouts are halfway through their delay here, so the two ways of dropping them act on
    // running timers.
    destroyed->destroy();
    engine::Tween::cancel(stopped);
    world.advance(1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(h.isActive());

    // A handle kept by the caller stops its own callback too.
    engine::TweenHandle kept = Utils::leanSetTimeout(stopped, 0.5f, [&] { ++calls; });
    kept.cancel();
    world.advance(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(UtilsTimeout, WithoutOwnerTheRootObjectOwnsIt) {
    engine::Object* root = world.instantiate<engine::Object>("MainGame");
    Utils::setRootObject(root);
    EXPECT_EQ(Utils::rootObject(), root);
    int calls = 0;
    Utils::leanSetTimeout(0.5f, [&] { ++calls; });
    // Stopping the root's tweens drops the callback, which proves that the root owns it.
    engine::Tween::cancel(root);
    world.advance(1);
    EXPECT_EQ(calls, 0);

    // Once the root is gone the persistent root takes over.
    root->destroy();
    // Lets a frame pass so that the destroy has taken effect before the root is asked for again.
    world.advance(0.1);
    EXPECT_EQ(Utils::rootObject(), world.persistentRoot());
    Utils::leanSetTimeout(0.5f, [&] { ++calls; });
    world.advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsTimeout, ATimerMayScheduleTheNext) {
    engine::Object* owner = world.instantiate<engine::Object>("owner");
    std::vector<double> firedAt;
    // The second delay counts from the moment the first callback runs, so they fire at about 0.5
    // and 1.0, both within the two seconds advanced. Times are checked with 0.05 to spare because
    // callbacks run on frames, not at exact moments.
    Utils::leanSetTimeout(owner, 0.5f, [&] {
        firedAt.push_back(world.time().time);
        Utils::leanSetTimeout(owner, 0.5f, [&] { firedAt.push_back(world.time().time); });
    });
    world.advance(2);
    ASSERT_EQ(firedAt.size(), 2u);
    EXPECT_NEAR(firedAt[0], 0.5, 0.05);
    EXPECT_NEAR(firedAt[1] - firedAt[0], 0.5, 0.05);
}

TEST_F(UtilsTimeout, ZeroOrNegativeDelaysFireOnTheNextFrame) {
    engine::Object* owner = world.instantiate<engine::Object>("owner");
    int calls = 0;
    Utils::leanSetTimeout(owner, 0.0f, [&] { ++calls; });
    Utils::leanSetTimeout(owner, -3.0f, [&] { ++calls; });
    // NaN fails every ordering comparison, so a delay check written the wrong way round might
    // never fire; it has to act like zero.
    Utils::leanSetTimeout(owner, std::nanf(""), [&] { ++calls; });
    world.advanceFrames(2);
    EXPECT_EQ(calls, 3);
}

namespace {
// Records the order in which frame work happens.
class FrameProbe : public engine::Object {
public:
    explicit FrameProbe(std::vector<std::string>& log) : engine::Object("probe"), _log(log) {}
    // Both callbacks are queued in the same update of frame 1, so their places in the log show
    // just when each kind runs.
    void update() override {
        _log.push_back("update" + std::to_string(time().frameCount));
        if (time().frameCount == 1) {
            Utils::waitEndOfFrame([this] { _log.push_back("endOfFrame"); }, this);
            engine::Timer::after(this, 0, [this] { _log.push_back("timer"); });
        }
    }

private:
    // Refers to the caller's vector, so no frame may run once that is gone.
    std::vector<std::string>& _log;
};
}  // namespace

TEST_F(UtilsTimeout, EndOfFrameRunsBeforeAnyOfTheNextFrame) {
    std::vector<std::string> log;
    world.instantiate<FrameProbe>(log);
    world.advanceFrames(4);
    // The end-of-frame callback still runs in frame 1, before update2. The timer with delay 0
    // waits for frame 2 and fires after that frame's update.
    const std::vector<std::string> expected{"update0", "update1", "endOfFrame",
                                            "update2", "timer",   "update3"};
    EXPECT_EQ(log, expected);
}

TEST_F(UtilsTimeout, EndOfFrameOfADestroyedOwnerIsDropped) {
    engine::Object* owner = world.instantiate<engine::Object>("owner");
    int calls = 0;
    Utils::waitEndOfFrame([&] { ++calls; }, owner);
    owner->destroy();
    // Queued for an owner that is already destroyed, while the call above was queued before the
    // destroy; neither may run.
    Utils::waitEndOfFrame([&] { ++calls; }, owner);
    world.advanceFrames(2);
    EXPECT_EQ(calls, 0);
    // Without an owner the callback runs, although this test sets no root object.
    Utils::waitEndOfFrame([&] { ++calls; });
    world.advanceFrames(1);
    EXPECT_EQ(calls, 1);
}

// --- diagnostics --------------------------------------------------------------------------------

TEST(UtilsLog, WritesOnlyInDebugBuilds) {
    std::vector<std::string> lines;
    // The new sink writes into a local vector, so the previous one must be put back before this
    // test returns.
    auto previous =
        engine::Log::setSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    // Lets debug messages through, so that an empty list below means log itself wrote nothing and
    // not that the level filtered it.
    engine::Log::setMinimumLevel(engine::LogLevel::DEBUG);
    Utils::log("bet {} on {}", 250, "Classic");
    engine::Log::setSink(previous);
#ifdef KENO_DEBUG_LOG
    ASSERT_EQ(lines.size(), 1u);
    // Searches for the text instead of comparing whole lines, so a prefix added by the log does no
    // harm.
    EXPECT_NE(lines[0].find("bet 250 on Classic"), std::string::npos);
#else
    EXPECT_TRUE(lines.empty());
#endif
}

namespace {
// Points the data directory at a folder of the test's choice. The other overrides give fixed
// answers or ignore what is set.
class TempAppInfo : public engine::AppInfo {
public:
    explicit TempAppInfo(std::filesystem::path dir) : _dir(std::move(dir)) {}
    std::string version() const override { return "test"; }
    std::filesystem::path dataDirectory() override { return _dir; }
    int targetFrameRate() const override { return 60; }
    void setTargetFrameRate(int) override {}
    int sleepTimeout() const override { return kSleepNever; }
    void setSleepTimeout(int) override {}
    bool openURL(const std::string&) override { return false; }

private:
    std::filesystem::path _dir;
};
}  // namespace

// The name starts with the month, then day and year, and uses a 24-hour clock. Its fields are
// padded to two digits except the milliseconds, which stay as they are: 45 gives "-45" and 0 gives
// "-0".
TEST(UtilsScreenshot, PathUsesLocalCalendarFields) {
    engine::CalendarTime c;
    c.year = 2024;
    c.month = 3;
    c.day = 5;
    c.hour = 7;
    c.minute = 8;
    c.second = 9;
    c.millisecond = 45;
    const auto local = engine::DateTime::fromCalendar(c, engine::DateTime::Kind::LOCAL);
    EXPECT_EQ(Utils::screenshotPath("/data", local), "/data/Screenshots/03-05-2024_07-08-09-45.png");
    c.month = 12;
    c.hour = 23;
    c.millisecond = 0;
    EXPECT_EQ(Utils::screenshotPath("/d", engine::DateTime::fromCalendar(c, engine::DateTime::Kind::LOCAL)),
              "/d/Screenshots/12-05-2024_23-08-09-0.png");
}

TEST(UtilsScreenshot, CapturesThroughTheHookIntoANewFolder) {
    // The seed and the process id in the name keep test runs at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("keno-shot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(static_cast<long>(getpid())));
    // Removes leftovers, so the Screenshots folder found later must have been created by the call
    // under test.
    std::filesystem::remove_all(dir);
    TempAppInfo app(dir);
    engine::AppInfo::setInstance(&app);
    // With UTC as the local zone, kNow is midnight in local fields too, and the added 123 ms
    // become the end of the file name.
    ScopedTimeZone zone("UTC");
    engine::ManualClock clock(kNow + 123);
    engine::ScopedClock scoped(&clock);

    EXPECT_EQ(Utils::takeScreenShot(), "");  // no renderer yet

    std::string captured;
    int factor = 0;
    Utils::setScreenshotHook([&](const std::string& path, int superSize) {
        captured = path;
        factor = superSize;
        return true;
    });
    const std::string path = Utils::takeScreenShot(2);
    EXPECT_EQ(path, (dir / "Screenshots" / "12-23-2025_00-00-00-123.png").string());
    EXPECT_EQ(captured, path);
    EXPECT_EQ(factor, 2);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Screenshots"));

    // A hook that reports failure yields an empty path, so callers can tell that no picture was
    // written.
    Utils::setScreenshotHook([](const std::string&, int) { return false; });
    EXPECT_EQ(Utils::takeScreenShot(), "");

    // The hook and the app info outlive this test, while the app object is local, so both are
    // unset before it goes.
    Utils::setScreenshotHook(nullptr);
    engine::AppInfo::setInstance(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(UtilsFormat, AmountsAreGroupedByThousands) {
    // The last amount is the lowest long long. It is written as a subtraction because its digits
    // without the sign do not fit the type; for the same reason the formatter cannot simply negate
    // it.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1000, "-1,000"},
        {100000, "100,000"}, {-9223372036854775807LL - 1, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(Utils::formatAmount(amount), text) << amount;
}
