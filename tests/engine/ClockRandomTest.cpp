#include "engine/Clock.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

using namespace engine;

namespace {
// Runs a block with the process time zone set, then restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        _had = old != nullptr;
        if (_had) _old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (_had) setenv("TZ", _old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool _had = false;
    std::string _old;
};
}  // namespace

TEST(Clock, ManualClockDrivesNow) {
    ManualClock manual(1'000'000);
    {
        ScopedClock scope(&manual);
        EXPECT_EQ(Clock::nowMs(), 1'000'000);
        manual.advanceSeconds(1.5);
        EXPECT_EQ(Clock::utcNow().unixMs(), 1'001'500);
    }
    EXPECT_GT(Clock::nowMs(), 1'700'000'000'000);  // back on the system clock
}

TEST(Clock, CalendarFieldsAndLocalConversion) {
    // 2026-03-29 00:30 UTC: Berlin is still on winter time (UTC+1); 01:30 UTC is summer time.
    const auto c = CalendarTime{2026, 3, 29, 0, 30, 0, 0, 0};
    const DateTime utc = DateTime::fromCalendar(c, DateTime::Kind::UTC);
    EXPECT_EQ(utc.calendar().weekday, 0);  // a Sunday
    EXPECT_EQ(utc.toString(), "2026-03-29T00:30:00.000Z");
    ScopedTimeZone tz("Europe/Berlin");
    const DateTime local = utc.toLocal();
    EXPECT_EQ(local.calendar().hour, 1);
    EXPECT_EQ(local.toUtc(), utc);
    const DateTime later = utc.addMs(3'600'000).toLocal();
    EXPECT_EQ(later.calendar().hour, 3);
    EXPECT_EQ(later.toUtc().wallMs, utc.wallMs + 3'600'000);

    // Before 1970 and leap days.
    const DateTime leap = DateTime::fromCalendar({2024, 2, 29, 23, 59, 59, 999, 0}, DateTime::Kind::UTC);
    EXPECT_EQ(leap.addMs(1).calendar().month, 3);
    EXPECT_EQ(DateTime::utc(-1).calendar().year, 1969);
}

TEST(Random, SeededRunsRepeatAndRangesHold) {
    Random::seed(42);
    const float a = Random::value();
    const int b = Random::range(0, 80);
    Random::seed(42);
    EXPECT_EQ(Random::value(), a);
    EXPECT_EQ(Random::range(0, 80), b);

    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i) {
        const int v = Random::range(1, 5);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 5);
        ++counts[v];
        const float f = Random::value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    for (auto& [v, n] : counts) EXPECT_NEAR(n, 5000, 400) << v;
    EXPECT_EQ(Random::range(3, 3), 3);
    EXPECT_EQ(Random::range(5, 2), 5);
    Random::reseedFromOs();
}
