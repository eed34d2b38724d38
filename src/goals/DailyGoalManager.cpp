/*
 * Draws, restores and advances the day's goals, with UserInfo as the store they are read from and
 * written to. A draw filters the content definitions for a slot, picks one at random and sizes it
 * by a bet amount; a restore rebuilds goals from saved records and redraws the slots that fail.
 * Play reports advance matching goals, and turned-in goals count toward a meter of reward tiers.
 * The goal list is the live state, while _context holds expiry, meter index and saved records;
 * writeContextToProfile joins the two. Events are raised in mid-operation, so code after one must
 * expect a replaced list.
 */
#include "goals/DailyGoalManager.h"

#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/platform/Preferences.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsEvents.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using velmora::data::UserInfo;
using velmora::system::MainGame;

std::unique_ptr<DailyGoalManager> DailyGoalManager::_instance;

namespace {

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerDay = 86'400'000;

// Levels whose newly opened bet would make the day's goals jump; they are sized two bets lower.
constexpr std::array<int, 8> kEasedLevels = {8, 11, 14, 17, 20, 21, 25, 26};

int playerLevel() {
    return UserInfo::instance()->Level();
}

// Shifts an instant so that plain day arithmetic on it follows the local calendar. The offset is
// looked up for that very instant, because it can differ on the two sides of a clock change.
std::int64_t localWallMs(std::int64_t unixMs) {
    return unixMs + engine::Clock::utcOffsetMinutes(unixMs) * kMsPerMinute;
}

// Rounds toward negative infinity, where C++ division truncates toward zero. The correction
// applies only to a remainder with opposite signs: −1 ms divided by a day gives day −1, not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

DailyGoalManager* DailyGoalManager::instance() {
    if (!_instance) _instance = std::make_unique<DailyGoalManager>();
    return _instance.get();
}

// Pointers obtained from instance() dangle after this. The next instance() call builds a fresh
// manager that ignores reports until it is loaded.
void DailyGoalManager::resetInstance() {
    _instance.reset();
}

// --- time ------------------------------------------------------------------------------------

std::int64_t DailyGoalManager::nextLocalMidnight(std::int64_t nowMs) {
    // This is a wall-clock reading, not yet an instant: at 23:30 on local day 10 it is the start
    // of day 11.
    const std::int64_t wall = (floorDiv(localWallMs(nowMs), kMsPerDay) + 1) * kMsPerDay;
    const std::int64_t candidate = engine::DateTime{wall, engine::DateTime::Kind::LOCAL}.toUtc().wallMs;
    // The conversion is accepted only as the exact crossing: it lies in the future, it already
    // reads as the new day, and the millisecond before it still reads as the old one.
    if (candidate > nowMs && localWallMs(candidate) >= wall && localWallMs(candidate - 1) < wall) return candidate;
    // Daylight saving skipped midnight (or the conversion guessed the wrong side of a change): the
    // first minute whose local reading is on the next day. Offsets change on whole minutes.
    std::int64_t t = (floorDiv(nowMs, kMsPerMinute) + 1) * kMsPerMinute;
    // Three days of minutes (4,320 steps) bound the search. If no reading reaches the next day, 24
    // hours from now still gives an expiry in the future.
    for (int i = 0; i < 3 * 24 * 60; ++i, t += kMsPerMinute) {
        if (localWallMs(t) >= wall) return t;
    }
    return nowMs + kMsPerDay;
}

// Whole days drop the remainder, so 90,000,000 ms counts as 1 day. Below a day, 18,429,000 ms is
// 18,429 seconds and gives 5:07:09; a negative span shows 00:00.
std::string DailyGoalManager::timerText(std::int64_t spanMs) {
    if (spanMs >= kMsPerDay) {
        const int days = static_cast<int>(spanMs / kMsPerDay);
        return fmt::format("{} {}", days, Utils::pluralize("day", days));
    }
    const std::int64_t seconds = std::max<std::int64_t>(0, spanMs) / 1000;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds % 60);
    return fmt::format("{:02}:{:02}", minutes, seconds % 60);
}

std::string DailyGoalManager::dailyGoalsTimer() const {
    const double reset = nextDailyGoalsReset();
    return timerText(static_cast<std::int64_t>(reset) - engine::Clock::nowMs());
}

bool DailyGoalManager::dailyGoalsExpired() const {
    const double reset = nextDailyGoalsReset();
    // Comparisons with NaN are false, so without the finite test such a timestamp would keep a set
    // alive forever.
    return !std::isfinite(reset) || static_cast<double>(engine::Clock::nowMs()) >= reset;
}

// Moves the expiry only to an earlier time that is still ahead of now, so it never makes a set
// expire by itself. It saves only when the value changed.
void DailyGoalManager::pullInExpiry() {
    const std::int64_t next = nextLocalMidnight(engine::Clock::nowMs());
    if (std::isfinite(_context.dailyTimestamp()) && _context.dailyTimestamp() > static_cast<double>(next)) {
        _context.setDailyTimestamp(static_cast<double>(next));
        saveDailyGoals();
    }
}

void DailyGoalManager::physicsStep(std::int64_t frameCount) {
    // Not every frame runs a physics step, so the check runs on the first step of each 30 frames.
    if (!_initialized || frameCount / EXPIRY_CHECK_FRAMES == _lastExpiryCheck) return;
    // Frames 60 to 89 share the quotient 2, so the first step among them checks and the others
    // return early. The field starts at −1, which lets the first step after loading check at once.
    _lastExpiryCheck = frameCount / EXPIRY_CHECK_FRAMES;
    if (dailyGoalsExpired()) {
        generateDailyGoals();
    } else {
        pullInExpiry();
    }
}

// --- balancing -------------------------------------------------------------------------------

int DailyGoalManager::getBalancedLevel(bool restoring) const {
    int level = playerLevel();
    if (restoring) {
        if (engine::Preferences* prefs = engine::Preferences::instance()) {
            // A stored 0 means no level was recorded; the player's current level then stays in
            // use.
            const int generated = prefs->getInt(GENERATED_GOAL_LEVEL_KEY, 0);
            if (generated != 0) level = generated;
        }
    }
    const int size = static_cast<int>(KenoGame::betAmounts().size());
    // The clamp comes before the easing, so levels past the end of the bet table use its last
    // entry. Level 8 gives index 7, eased to 5.
    int index = std::clamp(level - 1, 0, size - 1);
    // Sized by the level the set was drawn at, so a restored goal is the size it was drawn with.
    if (std::find(kEasedLevels.begin(), kEasedLevels.end(), level) != kEasedLevels.end()) index -= 2;
    return std::max(0, index);
}

// The target is a multiple of the bet at the balanced index: with a bet of 50, "earn" gets 1,000
// and "earn_power" gets 500. Goals with other traits pass through unchanged.
void DailyGoalManager::balanceEarningGoal(DailyGoalContext& goal, bool restoring) const {
    const int bet = KenoGame::betAmounts()[static_cast<std::size_t>(getBalancedLevel(restoring))];
    if (goal.trait() == "earn") goal.rebalanceProgress(20 * bet);
    if (goal.trait() == "earn_power") goal.rebalanceProgress(10 * bet);
}

// Here the bet becomes the requirement, not the progress target: a later report must carry at
// least that value to count.
void DailyGoalManager::balanceWinGoal(DailyGoalContext& goal, bool restoring) const {
    if (goal.trait() != "win") return;
    goal.rebalanceRequirement(KenoGame::betAmounts()[static_cast<std::size_t>(getBalancedLevel(restoring))]);
}

bool DailyGoalManager::balanceBettingGoal(const std::vector<const DailyGoalContext*>& candidates,
                                          const DailyGoalContext*& pick) const {
    if (pick->trait() != "bet_100" && pick->trait() != "bet_1000") return true;
    const std::vector<int>& bets = KenoGame::betAmounts();
    const int size = static_cast<int>(bets.size());
    // A level of 0 or below (a damaged profile) counts as level 1, not as entry −1.
    const int highest = bets[static_cast<std::size_t>(std::clamp(playerLevel(), 1, size) - 1)];
    // The choice follows the highest bet open to the player, whatever was picked: 1,000 still
    // selects bet_100, and only a larger bet selects bet_1000.
    const char* wanted = highest > 1000 ? "bet_1000" : "bet_100";
    const DailyGoalContext* replacement = nullptr;
    for (const DailyGoalContext* candidate : candidates) {
        if (candidate->trait() == wanted) {
            replacement = candidate;
            break;
        }
    }
    if (replacement == nullptr) return false;
    pick = replacement;
    // A highest bet of exactly 100 or less rejects the goal even though a replacement was found.
    return highest > 100;
}

// --- drawing ---------------------------------------------------------------------------------

void DailyGoalManager::generateDailyGoals() {
    // The level must be stored with the draw, since a later restore sizes these goals by it and
    // not by the level reached meanwhile.
    if (engine::Preferences* prefs = engine::Preferences::instance())
        prefs->setInt(GENERATED_GOAL_LEVEL_KEY, playerLevel());
    _currentDailyGoals.clear();
    // Reserving all slots keeps references handed to listeners for earlier slots valid while later
    // ones are appended.
    _currentDailyGoals.reserve(NUM_DAILY_GOALS);
    for (int slot = 0; slot < NUM_DAILY_GOALS; ++slot) {
        // The slot must exist before it is drawn, because generateDailyGoal returns at once for an
        // index outside the list.
        _currentDailyGoals.emplace_back();
        generateDailyGoal(slot);
    }
    _context.setDailyTimestamp(static_cast<double>(nextLocalMidnight(engine::Clock::nowMs())));
    // The meter counts completed goals of the current set, so a new set has to start from tier 0.
    _context.setDailyRewardIndex(0);
    saveDailyGoals();
}

void DailyGoalManager::generateDailyGoal(int slot) {
    if (slot < 0 || slot >= static_cast<int>(_currentDailyGoals.size())) return;
    const MainGame* game = MainGame::instance();
    std::vector<const DailyGoalContext*> candidates;
    if (game != nullptr) {
        for (const DailyGoalContext* definition : game->allDailyGoals()) {
            if (static_cast<int>(definition->objectiveIndex()) == slot) candidates.push_back(definition);
        }
    }
    // Only picks the player may be given are drawn from, so the draw always ends.
    std::vector<const DailyGoalContext*> acceptable;
    // Each candidate is judged after a possible bet replacement, so the location test sees the
    // goal that would really be given. `game` is not null inside this loop, because candidates are
    // gathered only when it exists.
    for (const DailyGoalContext* candidate : candidates) {
        const DailyGoalContext* pick = candidate;
        if (!balanceBettingGoal(candidates, pick)) continue;
        if (pick->location() != Location::NONE && !game->isUnlockedLocation(pick->location())) continue;
        acceptable.push_back(pick);
    }
    DailyGoalContext copy;
    if (!acceptable.empty()) {
        const int at = engine::Random::range(0, static_cast<int>(acceptable.size()));
        copy = DailyGoalContext::fromDefinition(*acceptable[static_cast<std::size_t>(at)]);
    } else {
        // Content that leaves a slot empty for this player (the loader refuses it for shipped
        // content): a goal that nothing advances, so it can never pay.
        Utils::log("DailyGoalManager: no goal can be given for slot {}", slot);
        copy = DailyGoalContext("", "", std::numeric_limits<int>::max(),
                                static_cast<DailyGoalContext::ObjectiveIndex>(slot));
    }
    // A location slot whose definition names no room is bound to an unlocked one now, and the save
    // keeps that room. The empty-id placeholder stays unbound.
    if (copy.location() == Location::NONE && copy.isLocationSlot() && game != nullptr && !copy.uniqueID().empty()) {
        if (const LocationContext* room = game->randomUnlockedLocation()) copy.setLocation(room->location());
    }
    balanceEarningGoal(copy, false);
    balanceWinGoal(copy, false);
    _currentDailyGoals[static_cast<std::size_t>(slot)] = std::move(copy);
    // Raised only after sizing and storing, so listeners receive the goal in its place in the list
    // and not the local copy.
    DailyGoalGeneratedEvent.raise(_currentDailyGoals[static_cast<std::size_t>(slot)]);
}

// --- loading ---------------------------------------------------------------------------------

bool DailyGoalManager::restoreSlot(int slot, const DailyGoalSaveContext& save, DailyGoalContext& out) const {
    out = DailyGoalContext::fromSave(save);
    if (out.uniqueID().empty()) return false;
    if (static_cast<int>(out.objectiveIndex()) != slot) return false;
    if (out.location() != Location::NONE) {
        const MainGame* game = MainGame::instance();
        if (game == nullptr || game->getLocationContext(out.location()).location() == Location::NONE) return false;
    }
    return true;
}

void DailyGoalManager::load() {
    reloadFromProfile();
    // Set before the event, so listeners already see initialized() as true and their reports are
    // accepted.
    _initialized = true;
    InitializedEvent.raise();
}

void DailyGoalManager::reloadFromProfile() {
    // A build without goal content (tools, tests of other parts) has nothing to draw from and must
    // not replace the player's saved goals with empty slots.
    const MainGame* game = MainGame::instance();
    if (game == nullptr || game->allDailyGoals().empty()) return;
    const GoalManagerContext* saved = UserInfo::instance()->goalManagerContext();
    _context = saved != nullptr ? *saved : GoalManagerContext();
    // Saved values never pay or hang: a meter past its tiers, an expiry that is no instant.
    _context.setDailyRewardIndex(std::clamp(_context.dailyRewardIndex(), 0, MAX_REWARD_TIERS));
    // Zero lies in the past, so an unusable timestamp leads to a full redraw at the end of this
    // method.
    if (!std::isfinite(_context.dailyTimestamp())) _context.setDailyTimestamp(0);

    const std::vector<DailyGoalSaveContext> saves = _context.dailyGoalSaves();
    // A record count other than the full set gives no reliable slot mapping, so nothing is
    // restored from it.
    if (saves.size() != static_cast<std::size_t>(NUM_DAILY_GOALS)) {
        generateDailyGoals();
        return;
    }
    _currentDailyGoals.assign(NUM_DAILY_GOALS, DailyGoalContext());
    std::vector<int> redraw;
    for (int slot = 0; slot < NUM_DAILY_GOALS; ++slot) {
        DailyGoalContext& goal = _currentDailyGoals[static_cast<std::size_t>(slot)];
        if (!restoreSlot(slot, saves[static_cast<std::size_t>(slot)], goal)) {
            redraw.push_back(slot);
            continue;
        }
        balanceEarningGoal(goal, true);
        balanceWinGoal(goal, true);
    }
    // Redrawn slots are sized by the current level, while their restored neighbours keep the size
    // of the stored one.
    for (int slot : redraw) generateDailyGoal(slot);
    if (!redraw.empty()) saveDailyGoals();
    pullInExpiry();
    // Expiry is tested last, so an outdated set is replaced as a whole even if some of its slots
    // were just redrawn.
    if (dailyGoalsExpired()) generateDailyGoals();
}

// --- reports ---------------------------------------------------------------------------------

void DailyGoalManager::tryCompleteGoal(const std::string& trait, const LocationContext& location, int amount,
                                       int requirement) {
    tryCompleteGoal(trait, location.location(), amount, requirement);
}

void DailyGoalManager::tryCompleteGoal(const std::string& trait, Location location, int amount,
                                       int requirement) {
    if (!_initialized) return;
    // By index: a listener of the events below may look at (or replace) the set.
    for (std::size_t i = 0; i < _currentDailyGoals.size(); ++i) {
        DailyGoalContext& goal = _currentDailyGoals[i];
        if (goal.trait() != trait) continue;
        // A goal bound to a room needs a report from that room; a report with Location::NONE
        // advances only unbound goals.
        if (goal.location() != Location::NONE && goal.location() != location) continue;
        if (goal.complete() || goal.currentProgress() >= goal.progressToComplete()) continue;
        // A goal requiring 50 ignores a report of 40 and accepts one of 50.
        if (goal.requirement() > requirement) continue;
        goal.increment(amount);
        bool turnedIn = false;
        if (goal.autoCollect() && goal.currentProgress() >= goal.progressToComplete()) {
            turnedIn = true;
            claimCompleteDailyGoal(goal);
        }
        // From here on the list is indexed again instead of using `goal`, which may refer to a
        // replaced element after an event.
        if (i >= _currentDailyGoals.size()) break;
        if (!turnedIn && !_currentDailyGoals[i].complete()) {
            DailyGoalIncrementedEvent.raise(_currentDailyGoals[i]);
            // The increment event may also have changed the list, so the bounds and progress are
            // read afresh. A goal already at its target was skipped above, so reaching it is
            // announced once.
            if (i < _currentDailyGoals.size() &&
                _currentDailyGoals[i].currentProgress() >= _currentDailyGoals[i].progressToComplete()) {
                DailyGoalClaimableEvent.raise(_currentDailyGoals[i]);
            }
        }
        // An auto-collected goal was saved when it was turned in.
        if (!turnedIn) saveDailyGoals();
    }
}

// The bands overlap, so one number reports several traits. The loop covers windows of 20 starting
// every 10: 25 reports range_low, range_mid, range_11-30 and range_21-40, while 5 reports just
// range_low and range_1-20.
void DailyGoalManager::tryCompleteMatchedNumberGoal(int matchedNumber) {
    const int n = matchedNumber;
    if (n <= 40) tryCompleteGoal("range_low");
    if (n >= 41 && n <= 80) tryCompleteGoal("range_high");
    if (n >= 21 && n <= 60) tryCompleteGoal("range_mid");
    for (int first = 1; first <= 61; first += 10) {
        const int last = first + 19;
        if (n >= first && n <= last) tryCompleteGoal(fmt::format("range_{}-{}", first, last));
    }
}

void DailyGoalManager::claimCompleteDailyGoal(DailyGoalContext& goal) {
    if (goal.complete()) return;
    // Marked before the event so that listeners counting completed goals include this one. A
    // second claim returns above, without another event or save.
    goal.setComplete(true);
    DailyGoalCompletedEvent.raise(goal);
    saveDailyGoals();
}

// --- the meter -------------------------------------------------------------------------------

void DailyGoalManager::claimDailyRewardTier(int index) {
    _context.setDailyRewardIndex(std::clamp(index, 0, MAX_REWARD_TIERS));
    AnalyticsEvents::dailyGoalRewardTier(index);
    saveDailyGoals();
}

bool DailyGoalManager::creditDailyRewardTier(int tier, int coins, int powerups) {
    // Tier 3 is refused here, as it is recorded through recordMeterWheelTier.
    if (tier < 1 || tier > 2 || tier != dailyRewardIndex() + 1 || !hasClaimableMeterReward()) return false;
    _context.setDailyRewardIndex(tier);
    AnalyticsEvents::dailyGoalRewardTier(tier);
    // The tier must be in the profile before creditReward, whose save then carries both.
    writeContextToProfile();
    // The tier and its reward reach the device in the same document.
    UserInfo::instance()->creditReward(coins, powerups, true);
    _creditedCoins += coins;
    _creditedPowerups += powerups;
    return true;
}

bool DailyGoalManager::recordMeterWheelTier() {
    const bool pending = _meterWheelPending;
    // Cleared before the test, so a mark left by one wheel cannot carry over to a later one.
    _meterWheelPending = false;
    if (!pending || claimableMeterTier() != MAX_REWARD_TIERS) return false;
    _context.setDailyRewardIndex(MAX_REWARD_TIERS);
    AnalyticsEvents::dailyGoalRewardTier(MAX_REWARD_TIERS);
    writeContextToProfile();
    return true;
}

bool DailyGoalManager::hasClaimableMeterReward() const {
    // Five completed goals open each tier: at index 1 ten are needed. At index 3 the threshold is
    // 20, but the count is capped at 15, so nothing more is claimable even with all goals
    // complete.
    return std::min(completeDailyGoals(), MAX_REWARD_TIERS * GOALS_PER_TIER) >=
           GOALS_PER_TIER * dailyRewardIndex() + GOALS_PER_TIER;
}

int DailyGoalManager::completeDailyGoals() const {
    int count = 0;
    for (const DailyGoalContext& goal : _currentDailyGoals) count += goal.complete() ? 1 : 0;
    return count;
}

// Progress events are left out, since a badge changes only once a goal becomes claimable. Each
// connection holds its own copy of onChange, so whatever that captures must live as long as
// `into`.
void DailyGoalManager::watchBadgeChanges(std::vector<engine::ScopedConnection>& into,
                                         const std::function<void()>& onChange) {
    into.emplace_back(InitializedEvent, [onChange] { onChange(); });
    into.emplace_back(DailyGoalGeneratedEvent, [onChange](DailyGoalContext&) { onChange(); });
    into.emplace_back(DailyGoalClaimableEvent, [onChange](DailyGoalContext&) { onChange(); });
    into.emplace_back(DailyGoalCompletedEvent, [onChange](DailyGoalContext&) { onChange(); });
}

bool DailyGoalManager::hasClaimableReward() const {
    // During a draw the list is still partial while events already fire, so a badge asking then
    // gets false.
    if (_currentDailyGoals.size() != NUM_DAILY_GOALS) return false;
    for (const DailyGoalContext& goal : _currentDailyGoals) {
        if (goal.canClaimReward()) return true;
    }
    return false;
}

DailyGoalContext* DailyGoalManager::findGoal(DailyGoalContext::ObjectiveIndex slot, const std::string& uniqueID) {
    const auto at = static_cast<std::size_t>(slot);
    // The slot is used as a position, and the id check detects that a new draw put another goal
    // there.
    if (at >= _currentDailyGoals.size() || _currentDailyGoals[at].uniqueID() != uniqueID) return nullptr;
    return &_currentDailyGoals[at];
}

// Searches by the index each goal carries, so it does not depend on list positions as findGoal
// does.
DailyGoalContext* DailyGoalManager::getGoalByObjectiveIndex(DailyGoalContext::ObjectiveIndex index) {
    for (DailyGoalContext& goal : _currentDailyGoals) {
        if (goal.objectiveIndex() == index) return &goal;
    }
    return nullptr;
}

// --- saving ----------------------------------------------------------------------------------

void DailyGoalManager::writeContextToProfile() {
    std::vector<DailyGoalSaveContext> saves;
    saves.reserve(_currentDailyGoals.size());
    for (const DailyGoalContext& goal : _currentDailyGoals) saves.push_back(goal.toSave());
    _context.setDailyGoalSaves(std::move(saves));
    UserInfo* user = UserInfo::instance();
    if (GoalManagerContext* saved = user->goalManagerContext()) {
        *saved = _context;
    } else {
        user->setGoalManagerContext(std::make_unique<GoalManagerContext>(_context));
    }
}

void DailyGoalManager::saveDailyGoals() {
    // A partial set (before load, or a broken draw) must never overwrite the saved one.
    if (_currentDailyGoals.size() != NUM_DAILY_GOALS) return;
    writeContextToProfile();
    UserInfo::instance()->save(false);
}
