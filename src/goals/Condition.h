#pragma once

#include "engine/Clock.h"
#include "engine/Json.h"
#include "goals/PurchaserStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a condition is tested against: the player as the profile has them, and now.
struct ConditionSubject {
    int level = 1;
    int purchases = 0;
    std::vector<std::string> tags;
    std::int64_t nowUtcMs = 0;

    // The profile's player and the game clock's now.
    static ConditionSubject current();
};

// When and to whom a server-fed challenge applies. Read from the server's object; the instants it
// computes (the device-time reading of the window) are kept beside the server's values and never
// written back, so saving and reloading the list does not shift the window by the zone offset.
class Condition {
public:
    int Id() const { return id; }
    int MinLevel() const { return minLevel; }
    void setMinLevel(int value) { minLevel = value; }
    int MaxLevel() const { return maxLevel; }
    void setMaxLevel(int value) { maxLevel = value; }
    // The window's ends as the game uses them: device-time readings converted to UTC once.
    std::int64_t StartUtc() const;
    void setStartUtc(std::int64_t value);
    std::int64_t EndUtc() const;
    void setEndUtc(std::int64_t value);
    PurchaserStatus PurchaserType() const { return static_cast<PurchaserStatus>(purchaserType); }
    void setPurchaserType(PurchaserStatus value) { purchaserType = static_cast<int>(value); }
    bool UseDeviceTime() const { return useDeviceTime; }
    const std::vector<std::string>& TagsInclude() const { return tagsInclude; }
    const std::vector<std::string>& TagsExclude() const { return tagsExclude; }

    // The window applies only when both ends are above 0.
    bool hasWindow() const { return utcStartAt > 0 && utcEndAt > 0; }
    std::optional<engine::DateTime> startDateTime() const;
    std::optional<engine::DateTime> endDateTime() const;

    // Level, purchaser group and tags; the window is not looked at.
    bool isMet(const ConditionSubject& subject) const;
    // Inside the window (both ends included, when there is one) and met.
    bool isActiveAndMet(const ConditionSubject& subject) const;

    // The server's keys, in the server's order.
    int id = 0;
    int minLevel = 0;
    int maxLevel = 0;
    std::vector<std::string> tagsInclude;
    std::vector<std::string> tagsExclude;
    std::int64_t utcStartAt = 0;
    std::int64_t utcEndAt = 0;
    int purchaserType = 0;
    bool useDeviceTime = false;

    JSON_FIELDS(id, minLevel, maxLevel, tagsInclude, tagsExclude, utcStartAt, utcEndAt, purchaserType,
                useDeviceTime)

private:
    void convertTimeOnce() const;

    // Device-time readings of the window, filled on first use.
    mutable bool _timeConverted = false;
    mutable std::int64_t _startConverted = 0;
    mutable std::int64_t _endConverted = 0;
};

// A wall-clock reading in UTC milliseconds taken as the same date and time in the device's zone
// (milliseconds dropped), back in UTC milliseconds.
std::int64_t deviceTimeReading(std::int64_t utcMs);
