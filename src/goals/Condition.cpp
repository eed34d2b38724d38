/*
 * Decides whether a challenge applies to a player at a given moment. ConditionSubject::current
 * takes a snapshot of the profile and clock; isActiveAndMet tests it against the time window and
 * then hands over to isMet for level, purchases and tags. The window's ends pass through a cached
 * conversion, which the two window setters reset.
 */
#include "goals/Condition.h"

#include "profile/UserInfo.h"

#include <algorithm>

ConditionSubject ConditionSubject::current() {
    const velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    return {user->Level(), user->Purchases(), user->Collections().tags(), engine::Clock::nowMs()};
}

std::int64_t deviceTimeReading(std::int64_t utcMs) {
    // On a device at UTC+2, a stored 10:00 is read as 10:00 local time, which is 08:00 UTC, so the
    // result is two hours earlier.
    engine::CalendarTime fields = engine::DateTime::utc(utcMs).calendar();
    fields.millisecond = 0;
    return engine::DateTime::fromCalendar(fields, engine::DateTime::Kind::LOCAL).unixMs();
}

void Condition::convertTimeOnce() const {
    // Both ends are converted together, so a setter for either one clears the flag for both.
    if (_timeConverted) return;
    _timeConverted = true;
    if (useDeviceTime) {
        _startConverted = deviceTimeReading(utcStartAt);
        _endConverted = deviceTimeReading(utcEndAt);
    } else {
        _startConverted = utcStartAt;
        _endConverted = utcEndAt;
    }
}

std::int64_t Condition::StartUtc() const {
    convertTimeOnce();
    return _startConverted;
}

std::int64_t Condition::EndUtc() const {
    convertTimeOnce();
    return _endConverted;
}

void Condition::setStartUtc(std::int64_t value) {
    utcStartAt = value;
    _timeConverted = false;
}

void Condition::setEndUtc(std::int64_t value) {
    utcEndAt = value;
    _timeConverted = false;
}

std::optional<engine::DateTime> Condition::startDateTime() const {
    if (!hasWindow()) return std::nullopt;
    return engine::DateTime::utc(StartUtc());
}

std::optional<engine::DateTime> Condition::endDateTime() const {
    if (!hasWindow()) return std::nullopt;
    return engine::DateTime::utc(EndUtc());
}

bool Condition::isMet(const ConditionSubject& subject) const {
    // A bound of 0 means no limit on that side; other bounds are inclusive, so maxLevel 10 still
    // admits level 10.
    if (maxLevel != 0 && subject.level > maxLevel) return false;
    if (minLevel != 0 && subject.level < minLevel) return false;
    if (!admits(PurchaserType(), subject.purchases)) return false;
    auto has = [&](const std::string& tag) {
        return std::find(subject.tags.begin(), subject.tags.end(), tag) != subject.tags.end();
    };
    // An empty include list passes everyone; otherwise the player needs all of its tags, and a
    // single excluded tag is enough to fail.
    if (!std::all_of(tagsInclude.begin(), tagsInclude.end(), has)) return false;
    return std::none_of(tagsExclude.begin(), tagsExclude.end(), has);
}

bool Condition::isActiveAndMet(const ConditionSubject& subject) const {
    if (hasWindow()) {
        if (subject.nowUtcMs < StartUtc() || subject.nowUtcMs > EndUtc()) return false;
    }
    return isMet(subject);
}
