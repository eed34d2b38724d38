#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Calendar fields of an instant in one frame of reference (UTC or the process time zone).
struct CalendarTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4;  // 0 = Sunday; 1970-01-01 was a Thursday
};

// A wall-clock reading: milliseconds since 1970-01-01 00:00 counted in its own frame, UTC or local.
// Local readings are what a player's clock shows; converting between the two uses the process time
// zone at that instant (so daylight-saving changes are honoured).
struct DateTime {
    enum class Kind : int { UTC = 0, LOCAL = 1 };
    std::int64_t wallMs = 0;
    Kind kind = Kind::UTC;

    static DateTime utc(std::int64_t unixMs) { return {unixMs, Kind::UTC}; }
    static DateTime fromCalendar(const CalendarTime& c, Kind kind);
    DateTime toUtc() const;
    DateTime toLocal() const;
    std::int64_t unixMs() const { return toUtc().wallMs; }
    CalendarTime calendar() const;
    DateTime addMs(std::int64_t ms) const { return {wallMs + ms, kind}; }
    // ISO-like text for logs: 2026-12-23T06:44:18.123Z (Z only for UTC).
    std::string toString() const;
    friend bool operator==(const DateTime& a, const DateTime& b) = default;
};

// Source of the current instant. The game reads time only through Clock::now*(); tests install a
// ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowUtcMs() const = 0;

    static Clock& instance();
    // Non-owning; pass nullptr to go back to the system clock.
    static void install(Clock* clock);

    static std::int64_t nowMs() { return instance().nowUtcMs(); }
    static DateTime utcNow() { return DateTime::utc(nowMs()); }
    static DateTime localNow() { return utcNow().toLocal(); }
    // Offset of the process time zone from UTC at the given instant, in minutes.
    static int utcOffsetMinutes(std::int64_t unixMs);
};

class SystemClock : public Clock {
public:
    std::int64_t nowUtcMs() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t startUtcMs = 1'797'984'000'000) : _now(startUtcMs) {}
    std::int64_t nowUtcMs() const override { return _now; }
    void set(std::int64_t utcMs) { _now = utcMs; }
    void advanceMs(std::int64_t ms) { _now += ms; }
    void advanceSeconds(double s) { _now += static_cast<std::int64_t>(s * 1000.0); }

private:
    std::int64_t _now;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* _previous;
};

}  // namespace engine
