/*
 * Supplies the current time through a replaceable clock and converts instants to and from calendar
 * fields with integer arithmetic. Calendar work goes through a day count, and zone work asks the
 * system for the offset at an instant. The installed clock is one unsynchronised global pointer
 * that ScopedClock swaps and puts back, so nested scopes must end in reverse order.
 */
#include "engine/Clock.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace engine {

namespace {
Clock* gInstalled = nullptr;

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969,
    // era 4, day 135080 of that era, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken off before dividing, so day 1460, the last of a leap year, gives 1459 /
    // 365 = 3 and not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Plain division rounds toward zero, which would put -1 ms in day 0; this gives day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

Clock& Clock::instance() {
    static SystemClock system;
    return gInstalled != nullptr ? *gInstalled : system;
}

void Clock::install(Clock* clock) { gInstalled = clock; }

int Clock::utcOffsetMinutes(std::int64_t unixMs) {
    const std::time_t secs = static_cast<std::time_t>(floorDiv(unixMs, 1000));
    std::tm local{};
    localtime_r(&secs, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::int64_t SystemClock::nowUtcMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The old pointer is saved in the initializer, before the body overwrites it.
ScopedClock::ScopedClock(Clock* clock) : _previous(gInstalled) { Clock::install(clock); }
ScopedClock::~ScopedClock() { Clock::install(_previous); }

DateTime DateTime::fromCalendar(const CalendarTime& c, Kind kind) {
    const std::int64_t days = daysFromCivil(c.year, c.month, c.day);
    // The parts are simply summed, so hour 24 carries into the next day; weekday is ignored.
    const std::int64_t ms = days * kMsPerDay + ((c.hour * 60LL + c.minute) * 60LL + c.second) * 1000LL + c.millisecond;
    return {ms, kind};
}

DateTime DateTime::toUtc() const {
    if (kind == Kind::UTC) return *this;
    // The offset depends on the instant; one refinement settles it except inside a DST gap.
    std::int64_t guess = wallMs - Clock::utcOffsetMinutes(wallMs) * 60'000LL;
    // Say the offset goes from 60 to 120 at 01:00 UTC: wall time 01:30 first gets 120 and lands on
    // 23:30, where the offset is 60, giving 00:30 UTC.
    guess = wallMs - Clock::utcOffsetMinutes(guess) * 60'000LL;
    return {guess, Kind::UTC};
}

DateTime DateTime::toLocal() const {
    if (kind == Kind::LOCAL) return *this;
    return {wallMs + Clock::utcOffsetMinutes(wallMs) * 60'000LL, Kind::LOCAL};
}

CalendarTime DateTime::calendar() const {
    CalendarTime c;
    const std::int64_t days = floorDiv(wallMs, kMsPerDay);
    std::int64_t rest = wallMs - days * kMsPerDay;
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    c.minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    c.second = static_cast<int>(rest / 1000);
    c.millisecond = static_cast<int>(rest % 1000);
    // days % 7 may be as low as -6, and adding 11 keeps the sum positive: day -1 gives 10 % 7 = 3,
    // a Wednesday.
    c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    return c;
}

std::string DateTime::toString() const {
    const CalendarTime c = calendar();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second, c.millisecond, kind == Kind::UTC ? "Z" : "");
}

}  // namespace engine
