/*
 * Keeps the player's profile in memory and turns changes to it into events, saves and popups.
 * Setters store the value first and then notify; some also save, while others leave that to the
 * caller. Experience runs through the level-up check, which can carry the player over several
 * levels at once, and the free collect pays out in a popup callback rather than at the tap.
 * Achievement counters live in a dictionary keyed by trait, and badge colours are compared around
 * each increment to detect a climb. Dates from the server are parsed here by hand into UTC.
 */
#include "profile/UserInfo.h"

#include "online/RaterPopup.h"

#include "app/AppSettings.h"
#include "app/MainGame.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "goals/GoalManagerContext.h"
#include "hud/LevelUpPopup.h"
#include "keno/KenoGame.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "locations/LocationContextExtensions.h"
#include "online/RaterPopup.h"
#include "online/UUIDManager.h"
#include "profile/UserInfoExtensions.h"
#include "rewards/RewardCredit.h"
#include "rewards/RewardPopup.h"
#include "store/AnalyticsEvents.h"
#include "store/AnalyticsManager.h"
#include "util/Utils.h"
#include "wire/PercentEncode.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace velmora::data {

std::unique_ptr<UserInfo> UserInfo::_instance;

UserInfo* UserInfo::instance() {
    // Made on first use with default values; nothing is loaded at this point.
    if (!_instance) _instance = std::make_unique<UserInfo>();
    return _instance.get();
}

void UserInfo::resetInstance() {
    // Pointers obtained earlier from instance() dangle after this. Pending collect callbacks
    // notice it through _lifetime.
    _instance.reset();
}

UserInfo::UserInfo() = default;
UserInfo::~UserInfo() = default;

// --- setters -------------------------------------------------------------------------------

void UserInfo::setName(const std::string& value) {
    _username = value;
    // The name goes straight to the preferences, without the update event or a save(). With no
    // preferences available it changes in memory only.
    if (auto* prefs = engine::Preferences::instance()) prefs->setString(kUsernameKey, value);
}

void UserInfo::setEmail(const std::string& value) {
    _email = value;
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::setOptIn(bool value) {
    _optIn = value;
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::setVersion(int value) {
    // Notifies without saving, as do the setters for level, power plays, collect time and the
    // play, spend and purchase counters. A caller that needs such a value stored calls save()
    // itself, as collectBonus() does after its last setter.
    _version = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setCoins(int value) {
    _coins = value;
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::creditReward(int coins, int powerups, bool forceRemote) {
    auto add = [](int balance, int amount) {
        // Summed in 64 bits so the addition cannot overflow before the clamp. A balance of 100
        // with an amount of -150 ends at 0, and a sum above the int maximum stays at that maximum.
        const long long sum = static_cast<long long>(balance) + amount;
        return static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
    };
    // Both balances change before the event and the single save, so listeners and the saved copy
    // do not see one half of a reward.
    _coins = add(_coins, coins);
    _powerups = add(_powerups, powerups);
    UserInfoUpdatedEvent.raise();
    save(forceRemote);
}

void UserInfo::setTickets(int value) {
    // The old value is needed because this event carries the change, not the new balance: going
    // from 5 to 8 tickets raises 3, and going back raises -3.
    const int previous = _tickets;
    _tickets = value;
    TicketsUpdatedEvent.raise(value - previous);
}

void UserInfo::setLevel(int value) {
    _level = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setExperience(int value) {
    _experience = value;
    // Runs before the event and the save, so both see the experience left over after any
    // level-ups, not the raw value passed in.
    checkLevelUp();
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::setPowerups(int value) {
    _powerups = value;
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::addCurrencies(int coins, int powerups) {
    auto add = [](int base, int more) {
        // Clamped between 0 and the int maximum, as in creditReward(); this variant has no way to
        // ask for a remote save.
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(base) + more, 0, INT_MAX));
    };
    _coins = add(_coins, coins);
    _powerups = add(_powerups, powerups);
    UserInfoUpdatedEvent.raise();
    save(false);
}

void UserInfo::setPowerPlays(int value) {
    _powerPlays = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setNextCollect(double value) {
    _nextCollect = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setLogins(int value) {
    _logins = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setPlays(int value) {
    _plays = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setCollects(int value) {
    _collects = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setTotalSpend(int value) {
    _totalSpend = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setTotalEarn(int value) {
    _totalEarn = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setPurchases(int value) {
    _purchases = value;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setCollections(::Collections value) {
    _collections = std::move(value);
    UserInfoUpdatedEvent.raise();
}

void UserInfo::setDoubleDipUsed(int value) {
    _doubleDipUsed = value;
    // Kept in the preferences like the name, so no event is raised and save() is not called.
    if (auto* prefs = engine::Preferences::instance()) prefs->setInt(kDoubleDipUsedKey, value);
}

void UserInfo::setGoalManagerContext(std::unique_ptr<GoalManagerContext> context) {
    _goalManagerContext = std::move(context);
}

// --- read-only properties ------------------------------------------------------------------

int UserInfo::requiredXpFor(int level) {
    // Levels outside the table use its nearest end, so a level past the last entry keeps needing
    // the last threshold.
    const int index = std::clamp(level, 0, static_cast<int>(XP_THRESHOLDS.size()) - 1);
    return XP_THRESHOLDS[static_cast<std::size_t>(index)];
}

int UserInfo::levelUpBonusCoinsFor(int level) {
    // The integer division comes first, so the bonus moves in steps of five levels: up to level 5
    // it is 20, levels 6 to 9 give 50, and levels 10 to 14 give 100.
    return level < 6 ? 20 : level / 5 * 50;
}

int UserInfo::levelUpBonusPowerupsFor(int level) {
    // One power-up at level 2 and at each multiple of five, none at other levels.
    return level == 2 || level % 5 == 0 ? 1 : 0;
}

float UserInfo::experiencePercentage() const {
    const int required = requiredXp();
    // Level 0 (a hand-edited copy) needs nothing; an empty bar is the honest picture.
    if (required <= 0) return 0.0f;
    // Both sides are converted first, since an integer division would give 0 for every unfinished
    // level; 150 of 200 gives 0.75.
    return static_cast<float>(_experience) / static_cast<float>(required);
}

engine::DateTime UserInfo::nextCollectDateTime() const {
    // A copy from the server could hold anything; keep the conversion defined.
    constexpr double kLimit = 9.0e15;
    // Converting a NaN, an infinity or a double beyond the 64-bit range to an integer is
    // undefined. Non-finite values become 0 and the rest are held within the limit.
    const double ms = std::isfinite(_nextCollect) ? std::clamp(_nextCollect, -kLimit, kLimit) : 0.0;
    return engine::DateTime::utc(static_cast<std::int64_t>(std::floor(ms)));
}

bool UserInfo::collectReady() const {
    return engine::Clock::utcNow().wallMs >= nextCollectDateTime().wallMs;
}

int UserInfo::achievementBonusAmount() const {
    const system::MainGame* mainGame = system::MainGame::instance();
    // Without a running game there are no achievements to ask, so the bonus is 0 rather than an
    // error.
    if (mainGame == nullptr) return 0;
    int total = 0;
    for (const AchievementContext* achievement : mainGame->achievements())
        total += achievement->bonusAmount();
    return total;
}

std::string UserInfo::Device() const {
    return UUIDManager::device();
}

std::string UserInfo::DeviceModel() const {
    const engine::DeviceInfo* device = engine::DeviceInfo::instance();
    return fmt::format("{} - {}", device->deviceModel(), device->operatingSystem());
}

namespace {

// Reads exactly the given number of characters. A stray character among them stops from_chars
// early and fails the read, so "3:" is not accepted as two digits. The position moves only on
// success.
bool readNumber(std::string_view text, std::size_t& pos, std::size_t digits, int& out) {
    if (pos + digits > text.size()) return false;
    const char* first = text.data() + pos;
    auto [ptr, ec] = std::from_chars(first, first + digits, out);
    if (ec != std::errc() || ptr != first + digits) return false;
    pos += digits;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Digits up to the next non-digit (1 or 2 of them, as in "3/7/2025 9:05:00").
bool readShortNumber(std::string_view text, std::size_t& pos, int& out) {
    std::size_t end = pos;
    while (end < text.size() && end - pos < 2 && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == pos) return false;
    return readNumber(text, pos, end - pos, out);
}

bool validCalendar(const engine::CalendarTime& c) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index; the order of these conditions keeps the
    // table access in range.
    return c.year >= 1 && c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= kDays[c.month - 1] &&
           c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

// ISO 8601 ("2025-03-07", "2025-03-07T09:05:00", with fractions, "Z" or an offset) or the server's
// US form ("3/7/2025 9:05:00 AM").
std::optional<engine::DateTime> parseServerDate(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    engine::CalendarTime c;
    std::size_t pos = 0;
    int offsetMinutes = 0;
    // A dash at index 4 tells the two forms apart: "2025-03-07" has one there, while "3/7/2025
    // 9:05" has the first digit of its year.
    if (text.size() >= 10 && text[4] == '-') {
        if (!readNumber(text, pos, 4, c.year) || !expect(text, pos, '-') ||
            !readNumber(text, pos, 2, c.month) || !expect(text, pos, '-') ||
            !readNumber(text, pos, 2, c.day)) {
            return std::nullopt;
        }
        if (pos < text.size()) {
            if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
            ++pos;
            if (!readNumber(text, pos, 2, c.hour) || !expect(text, pos, ':') ||
                !readNumber(text, pos, 2, c.minute)) {
                return std::nullopt;
            }
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                if (!readNumber(text, pos, 2, c.second)) return std::nullopt;
                if (pos < text.size() && text[pos] == '.') {
                    ++pos;
                    std::size_t digits = 0;
                    int scale = 100;
                    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                        // Only the first three digits count, and the others are read past. For
                        // ".1234" the sum is 100 + 20 + 3, so 123 milliseconds; ".5" gives 500.
                        if (digits < 3) c.millisecond += (text[pos] - '0') * scale;
                        scale /= 10;
                        ++digits;
                        ++pos;
                    }
                    // A point with no digit after it is malformed.
                    if (digits == 0) return std::nullopt;
                }
            }
            if (pos < text.size() && text[pos] == 'Z') {
                ++pos;
            } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
                const int sign = text[pos] == '-' ? -1 : 1;
                ++pos;
                int hours = 0;
                int minutes = 0;
                if (!readNumber(text, pos, 2, hours)) return std::nullopt;
                // The colon and the minutes are both optional, so "+05:30", "+0530" and "+05" are
                // all read.
                if (pos < text.size() && text[pos] == ':') ++pos;
                if (pos < text.size() && !readNumber(text, pos, 2, minutes)) return std::nullopt;
                // The sign covers the minutes too: "-05:30" gives -330.
                offsetMinutes = sign * (hours * 60 + minutes);
            }
        }
    } else {
        if (!readShortNumber(text, pos, c.month) || !expect(text, pos, '/') ||
            !readShortNumber(text, pos, c.day) || !expect(text, pos, '/') ||
            !readNumber(text, pos, 4, c.year)) {
            return std::nullopt;
        }
        if (pos < text.size()) {
            if (!expect(text, pos, ' ') || !readShortNumber(text, pos, c.hour) || !expect(text, pos, ':') ||
                !readNumber(text, pos, 2, c.minute)) {
                return std::nullopt;
            }
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                if (!readNumber(text, pos, 2, c.second)) return std::nullopt;
            }
            if (pos < text.size()) {
                // The half of the day must be the last two characters, with nothing after it.
                if (!expect(text, pos, ' ') || pos + 2 != text.size()) return std::nullopt;
                const std::string_view half = text.substr(pos, 2);
                // With AM or PM the hour is on the 12-hour clock, so 0 and 13 are rejected.
                // Without it the hour is taken as written, on the 24-hour clock.
                if (c.hour < 1 || c.hour > 12) return std::nullopt;
                if (half == "AM" || half == "am") {
                    // Twelve is the exception in both halves: 12 AM becomes 0 and 12 PM stays 12,
                    // while 3 PM becomes 15.
                    if (c.hour == 12) c.hour = 0;
                } else if (half == "PM" || half == "pm") {
                    if (c.hour != 12) c.hour += 12;
                } else {
                    return std::nullopt;
                }
                pos += 2;
            }
        }
    }
    // Leftover text fails the whole date, so a valid beginning followed by something else is not
    // accepted.
    if (pos != text.size() || !validCalendar(c)) return std::nullopt;
    const engine::DateTime date = engine::DateTime::fromCalendar(c, engine::DateTime::Kind::UTC);
    // The offset is taken away to reach UTC: 09:05 at "+02:00" becomes 07:05. Text without an
    // offset is treated as UTC already.
    return date.addMs(-static_cast<std::int64_t>(offsetMinutes) * 60'000);
}

}  // namespace

std::optional<engine::DateTime> UserInfo::LoyaltyStartDate() const {
    // Absent texts travel as empty strings.
    if (_loyaltyStartDate.empty()) return std::nullopt;
    if (auto date = parseServerDate(_loyaltyStartDate)) return date;
    // A text that is present but unreadable gives a date in year 1, which callers can tell apart
    // from the empty result for an absent one.
    engine::CalendarTime earliest;
    earliest.year = 1;
    return engine::DateTime::fromCalendar(earliest, engine::DateTime::Kind::UTC);
}

// --- levels --------------------------------------------------------------------------------

void UserInfo::checkLevelUp() {
    if (_experience < requiredXp()) return;
    do {
        // The cost is taken off before the level rises, and the remainder counts towards the next
        // level. The bonuses below are read after the increment, so they belong to the level just
        // reached.
        _experience -= requiredXp();
        _level += 1;
        UserInfoUpdatedEvent.raise();
        _currentLevelChipTotal += levelUpBonusCoins();
        _currentLevelPowerupTotal += levelUpBonusPowerups();
    } while (_experience >= requiredXp());

    // Opened once after the loop with the summed bonuses, however many levels were gained.
    LevelUpPopup::open(_level, _currentLevelChipTotal, _currentLevelPowerupTotal);

    // The analytics entry, the forced win at levels 3 and 8 and the daily goal all depend on
    // someone listening to the event, not just the event itself.
    if (LevelUpEvent.hasSubscribers()) {
        AnalyticsEvents::levelUp(_level, isPurchaser(), firstSession());
        if (_level == 3 || _level == 8) _forceWin = 8;
        DailyGoalManager::instance()->tryCompleteGoal("level_up", Location::NONE, 1, 0);
        LevelUpEvent.raise(_level);
    }

    // Cleared once the popup has been given the totals; otherwise the next level-up would show
    // these bonuses again.
    _currentLevelChipTotal = 0;
    _currentLevelPowerupTotal = 0;
}

// --- free collect --------------------------------------------------------------------------

void UserInfo::collectBonus() {
    // A second tap while the popup is up would pay the same collect twice.
    if (!collectReady() || _collectInFlow) return;
    _collectInFlow = true;
    // Both amounts are fixed when the popup opens and captured by the callback, so changes made
    // while it is showing do not alter the payout.
    const int coinAmount = collectBonusAmount();
    const int bonusAmount = achievementBonusAmount();
    // The callbacks hold a raw this and may run after resetInstance() has destroyed the profile.
    // The weak pointer expires with it, and they then return before touching any member.
    std::weak_ptr<int> alive = _lifetime;

    auto onParticlesComplete = [this, alive, coinAmount, bonusAmount] {
        if (alive.expired()) return;
        // Reported before the credit, so the event carries the balance the player had before this
        // collect.
        AnalyticsEvents::collectedBonus(_coins, _level);
        // The time, the coins and the count reach the device together or not at all.
        RewardCredit::Transaction transaction;
        DailyGoalManager::instance()->tryCompleteGoal("collect", Location::NONE, 1, 0);
        // The next interval starts when the payout happens, not when the player tapped.
        setNextCollect(static_cast<double>(engine::Clock::nowMs() + kCollectIntervalMs));
        // Credit what the popup showed.
        setCoins(RewardCredit::add(_coins, static_cast<long long>(coinAmount) + bonusAmount));
        setCollects(_collects + 1);
        save(true);
        _collectInFlow = false;
    };
    auto onClose = [this, alive] {
        if (alive.expired()) return;
        // Cleared here as well as after the payout, so closing the popup does not leave later
        // collects blocked.
        _collectInFlow = false;
        if (Utils::rootObject() == nullptr) return;
        // The delayed function is static and takes no profile, so it needs no lifetime check when
        // the timer fires.
        Utils::leanSetTimeout(kRaterDelaySeconds, &UserInfo::offerRatingPopup);
    };
    RewardPopup::openCollect(coinAmount, bonusAmount, std::move(onParticlesComplete), std::move(onClose));
}

bool UserInfo::clampNextCollect() {
    const double latest = static_cast<double>(engine::Clock::nowMs() + kCollectIntervalMs);
    // A stored time more than one interval ahead, as after the device clock was moved back, would
    // make the player wait too long. The negated comparison also returns here for NaN, which
    // nextCollectDateTime() reads as 0.
    if (!(_nextCollect > latest)) return false;
    setNextCollect(latest);
    save(false);
    return true;
}

void UserInfo::offerRatingPopup() {
    RaterPopup::open(false);
}

// --- achievement counters ------------------------------------------------------------------

void UserInfo::setAchievement(const std::string& trait, int count) {
    // The unsaved variant lets a caller set several counters and then save once.
    setAchievementUnsaved(trait, count);
    save(false);
}

void UserInfo::setAchievementUnsaved(const std::string& trait, int count) {
    _achievementStatsDict.insert_or_assign(trait, count);
    noteEarlyCount(trait, count, 0);
}

void UserInfo::incrementAchievement(const std::string& traitSuffix, int count) {
    const KenoGame* game = KenoGame::instance();
    const LocationContext* location = game != nullptr ? game->currentLocation() : nullptr;
    if (location == nullptr) {
        // Without a table there is no location to name the counter after; an unprefixed key would
        // count into nobody's achievement.
        Utils::log("UserInfo::incrementAchievement({}): no table location", traitSuffix);
        return;
    }
    incrementAchievement(*location, traitSuffix, count);
}

void UserInfo::incrementAchievement(const LocationContext& locationContext, const std::string& traitSuffix,
                                    int count) {
    // The key is the location's prefix plus the suffix, so the same suffix counts separately for
    // locations with different prefixes.
    const std::string trait = fmt::format(
        "{}{}", LocationContextExtensions::getAchievementPrefix(locationContext.location()), traitSuffix);
    const bool hasBadge = locationContext.location() != Location::NONE;
    const AchievementContext* achievement =
        hasBadge ? LocationContextExtensions::achievementByTrait(locationContext, trait) : nullptr;
    // Read before the counter changes, because the climb is found by comparing this colour with
    // the one afterwards. For Location::NONE there is no achievement and only the counter moves.
    const BadgeColor before = achievement != nullptr ? achievement->badgeColor() : BadgeColor::NONE;

    int& counter = _achievementStatsDict.try_emplace(trait, 0).first->second;
    // A count below 2 is added, while 2 or more replaces the counter: from 7, a count of 1 gives 8
    // but a count of 5 gives 5. Callers therefore cannot add 2 or more in one call.
    if (count < 2) {
        // Saturates: a counter that wrapped would take every badge of it away.
        counter = counter > std::numeric_limits<int>::max() - std::max(0, count) ? std::numeric_limits<int>::max()
                                                                                 : counter + count;
        noteEarlyCount(trait, std::nullopt, count);
    } else {
        counter = count;
        noteEarlyCount(trait, count, 0);
    }

    if (achievement != nullptr) {
        const BadgeColor after = achievement->badgeColor();
        // Relies on the BadgeColor values being ordered from lowest to highest. A jump over
        // several colours raises one event, for the final colour.
        if (static_cast<int>(after) > static_cast<int>(before)) {
            AnalyticsEvents::achievementLevelUp(achievement->trait(), toString(after), locationContext.displayName());
            AchievementLevelUpEvent.raise(locationContext, *achievement);
        }
    }
    save(false);
}

// --- support -------------------------------------------------------------------------------

void UserInfo::sendEmail() {
    // The device text is percent-encoded so that a space or "&" in it cannot break the subject;
    // the fixed part is written already encoded.
    const std::string url = "mailto:" + AppSettings::instance()->supportEmail() +
                            "?subject=Help%20Request%20-%20" + wire::percentEncode(Device());
    if (!engine::AppInfo::instance()->openURL(url)) Utils::log("UserInfo::sendEmail: could not open {}", url);
}

}  // namespace velmora::data
