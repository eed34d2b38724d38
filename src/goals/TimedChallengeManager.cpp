/*
 * Keeps the challenge list and the player's progress records, turns reported rounds into badge
 * levels and pays their rewards. Start-up reads the profile and the stored list first, then asks
 * the server, and completes whether or not the server answers. The active set holds pointers into
 * the stored list, so it has to be cleared before that list is replaced and rebuilt afterwards.
 * Progress records are shared pointers, which lets a payout finish even when its challenge has
 * been replaced. Saves are batched during a round report and delayed for progress that earned no
 * badge.
 */
#include "goals/TimedChallengeManager.h"

#include "app/AppSettings.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/platform/Preferences.h"
#include "goals/TimeChallengeRewardPopup.h"
#include "goals/TimedChallengePopup.h"
#include "goals/TimedChallengeScreenContext.h"
#include "locations/LocationContext.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsEvents.h"
#include "util/EventsLog.h"
#include "util/Utils.h"

#include <algorithm>
#include <climits>

TimedChallengeManager* TimedChallengeManager::_instance = nullptr;
// An empty value means that no prefix was set and one is derived on each call.
std::string TimedChallengeManager::_badgeUrlPrefix;

namespace {

// The pause between closing one reward popup and looking for the next reward.
constexpr float kNextCollectDelaySeconds = 0.1f;

}  // namespace

TimedChallengeManager::TimedChallengeManager(std::string name) : engine::Object(std::move(name)) {
    // The newest manager becomes the shared instance.
    _instance = this;
    // The popup and the screen are reached through replaceable functions. Without the first,
    // rewards are paid directly; without the second, no screen opens after a payout.
    _openRewardPopup = [](const TimedChallengeContext& challenge, int coins, int powerups, Action particles,
                          Action close) {
        TimeChallengeRewardPopup::open(challenge, coins, powerups, std::move(particles), std::move(close));
    };
    _openChallengesScreen = [] { TimedChallengePopup::open(); };
    const TimedChallengeScreenContext& scene = TimedChallengeScreenContext::current();
    badgeSpinSprites = scene.badgeSpinSprites;
    badgeWinSprites = scene.badgeWinSprites;
    badgeEarnSprites = scene.badgeEarnSprites;
    progressBarMaterials = scene.progressBarMaterials;
}

TimedChallengeManager::~TimedChallengeManager() {
    // An older manager may be destroyed after a newer one took over, so the pointer is cleared
    // only by its current owner.
    if (_instance == this) _instance = nullptr;
}

void TimedChallengeManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

std::string TimedChallengeManager::badgeUrlPrefix() {
    // The order is the prefix set by hand, then the app settings, then a path on the game server.
    if (!_badgeUrlPrefix.empty()) return _badgeUrlPrefix;
    std::string prefix = AppSettings::instance()->badgeUrlPrefix();
    if (prefix.empty()) {
        // Trailing slashes are removed so that the joined path has exactly one slash at the seam.
        prefix = VelmoraWebServices::instance()->serverUrl();
        while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
        prefix += "/content/Badges/";
    }
    // The prefix cannot be empty here, because the fallback has just filled it, so reading its
    // last character is valid.
    if (prefix.back() != '/') prefix += '/';
    return prefix;
}

void TimedChallengeManager::setBadgeUrlPrefix(std::string prefix) {
    // The slash is added only to a non-empty prefix; an empty one must stay empty, since that
    // switches back to the derived prefix.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    _badgeUrlPrefix = std::move(prefix);
}

bool TimedChallengeManager::locked() const {
    // A player exactly at LEVEL_LOCK already has access.
    return velmora::data::UserInfo::instance()->Level() < LEVEL_LOCK;
}

int TimedChallengeManager::earnedBadgeCount() const {
    // Each history record counts once, whatever its level, and a current record counts only when
    // complete. With 4 in the history and 1 complete among 3 current ones the result is 5.
    int count = static_cast<int>(_context._localSavedProgressContexts.size());
    for (const auto& record : _progressContexts) count += record->isComplete() ? 1 : 0;
    return count;
}

// --- start-up ------------------------------------------------------------------------------------

void TimedChallengeManager::loadProgressFromProfile() {
    _progressContexts.clear();
    const auto& stored = velmora::data::UserInfo::instance()->Collections().timedChallengeProgress();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        auto record = std::make_shared<TimedChallengeProgressContext>();
        std::string error;
        if (!stored[i].is_object() || !engine::fromJson(stored[i], *record, &error)) {
            engine::Log::warn("TimedChallenge: progress record {} does not read ({}); left as it is", i, error);
        }
        // The order matters: bl is brought into range first because it is the upper bound for c,
        // and std::clamp needs a lower bound no greater than the upper. With bl at 1 and c at 2, c
        // becomes 1.
        record->bl = std::clamp(record->bl, 0, TimedChallengeProgressContext::MAX_LEVEL);
        record->c = std::clamp(record->c, 0, record->bl);
        _progressContexts.push_back(std::move(record));
    }
}

void TimedChallengeManager::start() {
    // A repeated call must not reload the profile over progress made since the first one.
    if (_startedUp) return;
    _startedUp = true;
    loadProgressFromProfile();
    _haveList = _context.load();
    // The stored list gives a usable active set while the server request is still running.
    checkActiveChallenges(true);
    // The manager may be destroyed before the reply arrives, so both callbacks hold a weak
    // reference and check it.
    engine::Ref<TimedChallengeManager> self = refAs<TimedChallengeManager>();
    VelmoraWebServices::instance()->getTimedChallenges(
        [self](const wire::TimedChallengeMessageResponse& reply) {
            if (!self) return;
            self->applyServerList(reply.challenges);
            self->finishStartUp();
        },
        [self](const std::string& code, const std::string& error) {
            if (!self) return;
            Utils::log("TimedChallengeManager: the challenge list did not arrive ({} {}); the stored one stays", code,
                       error);
            // A failed request ends start-up the same way as a good one, so listeners waiting for
            // the init event are not left hanging.
            self->finishStartUp();
        });
}

void TimedChallengeManager::applyServerList(const std::vector<engine::Json>& objects) {
    // These pointers lead into the list that the next line replaces, so they are dropped first.
    _activeChallenges.clear();
    _context.update(TimedChallengeSaveContext::readChallenges(objects));
    _haveList = true;
}

void TimedChallengeManager::finishStartUp() {
    // Old records leave first; the check that follows then creates records for the current
    // identities where they are needed. The initialized flag is already set when listeners of the
    // event run.
    moveStaleProgressToHistory();
    checkActiveChallenges(true);
    _initialized = true;
    InitEvent.raise();
}

void TimedChallengeManager::moveStaleProgressToHistory() {
    // Without any list the game cannot tell stale from current: moving now would empty the profile of a
    // new install that starts offline and pay its badges again once the list arrives.
    if (!_haveList) return;
    const ConditionSubject subject = ConditionSubject::current();
    std::vector<std::string> current;
    // The identities of all listed challenges are collected, active or not, so a record is not
    // stale merely because its challenge is outside its time window.
    for (const TimedChallengeContext& challenge : _context.challenges) current.push_back(challenge.Id(subject));
    std::vector<TimedChallengeProgressContext> batch;
    bool removed = false;
    // The index is unsigned, so it is tested before being lowered: three records are visited as 2,
    // 1, 0 and the loop ends without wrapping.
    for (std::size_t i = _progressContexts.size(); i-- > 0;) {
        const auto& record = _progressContexts[i];
        if (std::find(current.begin(), current.end(), record->challengeId()) != current.end()) continue;
        // Only records with a badge go to the history. One without a badge is simply dropped, yet
        // it still counts as a removal and leads to a save.
        if (record->badgeLevel() > 0) batch.push_back(*record);
        removed = true;
    }
    if (!removed) return;
    // The history is written before the profile loses the records, so a stop in between leaves a
    // record in both places (merged below on the next start) rather than in neither.
    if (!batch.empty()) {
        auto& history = _context._localSavedProgressContexts;
        for (const TimedChallengeProgressContext& record : batch) {
            const bool known = std::any_of(history.begin(), history.end(), [&](const auto& h) {
                return h.challengeId() == record.challengeId();
            });
            if (!known) history.push_back(record);
        }
        _context.writePreference();
    }
    std::erase_if(_progressContexts, [&](const auto& record) {
        return std::find(current.begin(), current.end(), record->challengeId()) == current.end();
    });
    saveProfile();
}

// --- the active set and the display challenge -------------------------------------------------------

const TimedChallengeContext* TimedChallengeManager::storedChallengeById(const std::string& identity) const {
    const ConditionSubject subject = ConditionSubject::current();
    for (const TimedChallengeContext& challenge : _context.challenges) {
        if (challenge.Id(subject) == identity) return &challenge;
    }
    return nullptr;
}

const TimedChallengeContext* TimedChallengeManager::storedChallengeOfRecord(
    const std::string& identity) const {
    // The match under the current conditions is preferred; the looser search, which accepts any
    // condition of a challenge, runs only when that fails.
    if (const TimedChallengeContext* current = storedChallengeById(identity)) return current;
    for (const TimedChallengeContext& challenge : _context.challenges) {
        if (challenge.hasIdentity(identity)) return &challenge;
    }
    return nullptr;
}

TimedChallengeContext* TimedChallengeManager::activeChallengeById(const std::string& identity) const {
    for (TimedChallengeContext* challenge : _activeChallenges) {
        if (challenge->Id() == identity) return challenge;
    }
    return nullptr;
}

void TimedChallengeManager::checkActiveChallenges(bool highest) {
    // One subject is used for the whole pass, so all the challenges are judged against the same
    // player state.
    const ConditionSubject subject = ConditionSubject::current();
    _activeChallenges.clear();
    for (TimedChallengeContext& challenge : _context.challenges) {
        if (!challenge.anyConditionsActiveAndMet(subject)) continue;
        // This may create an empty record for a challenge seen for the first time. It joins the
        // record list and is written with the next profile write.
        const auto record = challenge.progress();
        // A complete challenge stays in the set until its last reward is collected, otherwise that
        // reward could no longer be found for payment.
        if (record->fullyCollected()) continue;
        // A challenge without a goal for its next level counts nothing more; it leaves once paid.
        if (!record->pendingCollect() && !record->isComplete() &&
            challenge.getGoalByLevel(record->badgeLevel()) == nullptr)
            continue;
        _activeChallenges.push_back(&challenge);
    }
    if (highest) {
        TimedChallengeContext* best = nullptr;
        // Starting below zero lets a challenge at 0 win. The strict comparison keeps the first of
        // equals: of 0.4, 0.75 and 0.75, the second challenge is chosen.
        double bestPercentage = -1;
        for (TimedChallengeContext* challenge : _activeChallenges) {
            const double percentage = challenge->progress()->progressPercentage();
            if (percentage > bestPercentage) {
                best = challenge;
                bestPercentage = percentage;
            }
        }
        // With nothing active the old id is passed on, and the setter then clears it.
        setCurrentDisplayChallenge(best != nullptr ? best->Id(subject) : _currentDisplayId);
    } else {
        setCurrentDisplayChallenge(_currentDisplayId);
    }
}

void TimedChallengeManager::setCurrentDisplayChallenge(const std::string& challengeId) {
    engine::Preferences* prefs = engine::Preferences::instance();
    // The requested challenge is taken if it is active. Otherwise the choice is cleared when the
    // set is empty, or falls to the first active challenge.
    if (activeChallengeById(challengeId) != nullptr) {
        _currentDisplayId = challengeId;
    } else if (_activeChallenges.empty()) {
        _currentDisplayId.clear();
        if (prefs != nullptr) prefs->deleteKey(DISPLAY_CHALLENGE_PLAYER_PREF_KEY);
    } else {
        _currentDisplayId = _activeChallenges.front()->Id();
    }
    // The preference is written only when its value differs, but the event below is raised on
    // every call, even when the choice did not change.
    if (!_currentDisplayId.empty() && prefs != nullptr &&
        prefs->getString(DISPLAY_CHALLENGE_PLAYER_PREF_KEY) != _currentDisplayId) {
        prefs->setString(DISPLAY_CHALLENGE_PLAYER_PREF_KEY, _currentDisplayId);
    }
    DisplayChallengeChangedEvent.raise(_currentDisplayId);
}

std::shared_ptr<TimedChallengeProgressContext> TimedChallengeManager::getOrCreateProgressById(const std::string& id) {
    for (const auto& record : _progressContexts) {
        if (record->challengeId() == id) return record;
    }
    // The new record goes into the list and to the caller as the same shared object, so progress
    // set through a challenge is what the profile write later sees.
    auto record = std::make_shared<TimedChallengeProgressContext>(id);
    _progressContexts.push_back(record);
    return record;
}

const std::vector<std::string>* TimedChallengeManager::getBadgeSprites(const std::string& type) const {
    if (type == TimedChallengeContext::EVENT_WIN) return &badgeWinSprites;
    if (type == TimedChallengeContext::EVENT_WINNINGS) return &badgeEarnSprites;
    if (type == TimedChallengeContext::EVENT_SPIN) return &badgeSpinSprites;
    return nullptr;
}

const std::string* TimedChallengeManager::getProgressBarMaterial(const std::string& type) const {
    // The material list has a fixed order of wins, winnings, spins. An unknown event, or a list
    // too short for the index, gives null and the caller keeps its present look.
    std::size_t index = 0;
    if (type == TimedChallengeContext::EVENT_WIN) index = 0;
    else if (type == TimedChallengeContext::EVENT_WINNINGS) index = 1;
    else if (type == TimedChallengeContext::EVENT_SPIN) index = 2;
    else return nullptr;
    return index < progressBarMaterials.size() ? &progressBarMaterials[index] : nullptr;
}

// --- rounds ----------------------------------------------------------------------------------------

void TimedChallengeManager::tryAddSpinProgress(const LocationContext& location, int amount, int currentBet) {
    tryAddSpinProgress(location.displayName(), amount, currentBet);
}

void TimedChallengeManager::tryAddSpinProgress(const std::string& locationDisplayName, int amount, int currentBet) {
    if (locked()) return;
    // The set is refreshed before counting, because a time window may have opened or closed since
    // the last round. The displayed challenge is kept if it is still active.
    checkActiveChallenges(false);
    // Collecting reopens screens and rebuilds the set; the round counts for the set it started with.
    const std::vector<TimedChallengeContext*> active = _activeChallenges;
    // One save for the whole report, whichever challenges asked for one.
    _batchingReport = true;
    _saveWanted = false;
    for (TimedChallengeContext* challenge : active) {
        const GoalContext* goal = challenge->getGoalByLevel(challenge->progress()->badgeLevel());
        if (goal == nullptr) continue;
        const std::string& event = goal->EventName();
        // What a round adds depends on the goal. A round that won 250 adds 1 to a spin goal, 1 to
        // a win goal and 250 to a winnings goal; a round without a win adds 1, 0 and 0.
        if (event == TimedChallengeContext::EVENT_SPIN) {
            tryAddProgressInternal(*challenge, locationDisplayName, event, 1, currentBet);
        } else if (event == TimedChallengeContext::EVENT_WIN) {
            tryAddProgressInternal(*challenge, locationDisplayName, event, amount > 0 ? 1 : 0, currentBet);
        } else if (event == TimedChallengeContext::EVENT_WINNINGS) {
            tryAddProgressInternal(*challenge, locationDisplayName, event, amount > 0 ? amount : 0, currentBet);
        }
    }
    // The batching flag must be down before the save, which would otherwise only note the request
    // again.
    _batchingReport = false;
    if (_saveWanted) saveProfile();
    checkActiveChallenges(false);
}

void TimedChallengeManager::tryAddProgressInternal(TimedChallengeContext& challenge,
                                                   const std::string& locationDisplayName,
                                                   const std::string& eventName, int amount, int currentBet) {
    const std::shared_ptr<TimedChallengeProgressContext> record = challenge.progress();
    if (record->isComplete()) return;
    const GoalContext* goal = challenge.getGoalByLevel(record->badgeLevel());
    if (goal == nullptr) return;
    if (!challenge.targetsLocation(locationDisplayName) || goal->EventName() != eventName) {
        noteUnsavedProgress();
        return;
    }
    // A bet below the goal's minimum changes nothing and does not schedule a save either.
    if (currentBet < goal->MinBet()) return;

    // The addition is done in 64 bits and then limited to the int range, so a huge win cannot turn
    // the progress negative.
    const long long sum = static_cast<long long>(record->Progress()) + amount;
    record->setProgress(static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)));
    int earned = 0;
    // One report can earn several levels. With a goal of 10, progress 8 and 15 added, the sum is
    // 23: the level rises and 13 is carried over, which counts towards a next goal of 20 for the
    // same event. The level limit also ends the loop for a goal with quantity 0.
    while (record->Progress() >= goal->Quantity() && record->badgeLevel() < TimedChallengeProgressContext::MAX_LEVEL) {
        record->setBadgeLevel(record->badgeLevel() + 1);
        record->setProgress(record->Progress() - goal->Quantity());
        ++earned;
        const GoalContext* next = challenge.getGoalByLevel(record->badgeLevel());
        if (next == nullptr) {
            // No goal for the next level: the challenge stops counting here.
            record->setProgress(0);
            break;
        }
        // Progress is counted in the unit of its event, so a surplus of spins must not be carried
        // into a goal that counts winnings.
        const bool sameEvent = next->EventName() == goal->EventName();
        goal = next;
        if (!sameEvent) {
            record->setProgress(0);
            break;
        }
    }
    const std::string identity = record->challengeId();
    // Without a new badge the change is announced at once but saved later, which spares the device
    // a write for each round.
    if (earned == 0) {
        if (EventsLog::enabled())
            EventsLog::write("challenge_progress", engine::Json{{"id", identity}, {"p", record->Progress()}});
        ChallengeProgressEvent.raise(identity);
        noteUnsavedProgress();
        return;
    }
    EventsLog::write("challenge_badge",
                     engine::Json{{"id", identity}, {"bl", record->badgeLevel()}, {"p", record->Progress()}});
    // The history keeps the picture of every challenge that earned a badge.
    if (record->badgeFileName().empty()) record->setBadgeUrl(challenge.BadgeUrl());
    setCurrentDisplayChallenge(identity);
    if (record->isComplete()) {
        // The date is set before the save below so that both reach the profile together.
        record->setCompletedUtcDate(engine::Clock::nowMs());
    }
    // During a round report this only notes that a save is wanted; the real one follows when all
    // the challenges have been counted.
    saveProfile();
    collectChallengeReward(&challenge);
    if (record->isComplete()) {
        ChallengeCompleteEvent.raise(identity);
    } else {
        ChallengeBadgeUpgradeEvent.raise(identity, static_cast<BadgeLevel>(record->badgeLevel()));
    }
}

// --- rewards ---------------------------------------------------------------------------------------

void TimedChallengeManager::collectChallengeReward(TimedChallengeContext* challenge) {
    if (challenge == nullptr) return;
    const std::shared_ptr<TimedChallengeProgressContext> record = challenge->progress();
    if (!record->pendingCollect()) return;
    // One reward popup at a time; the one showing collects the next when it closes.
    if (_collecting) return;
    _collecting = true;
    // The number of levels already collected is also the index of the next one to pay. With 2
    // badges earned and 0 collected, level 0 is paid now and level 1 in the next popup.
    const int level = std::clamp(record->collectedBadgeLevel(), 0, 2);
    const int coins = challenge->getRewardAmount(level, RewardType::COINS);
    const int powerups = challenge->getRewardAmount(level, RewardType::POWERUPS);
    const GoalContext* goal = challenge->getGoalByLevel(level);
    AnalyticsEvents::challengeCompleted(record->challengeId(), challenge->DisplayName(),
                                        goal != nullptr ? goal->EventName() : std::string());
    engine::Ref<TimedChallengeManager> self = refAs<TimedChallengeManager>();
    const std::string identity = record->challengeId();
    // The record, not the challenge: the list may be replaced while the popup is up.
    auto paid = std::make_shared<bool>(false);
    auto onParticles = [self, record, coins, powerups, identity, paid] {
        // The pending check guards against the record having been collected in some other way
        // since the popup opened.
        if (!self || *paid || !record->pendingCollect()) return;
        *paid = true;
        // The level is raised and put into the profile before the currencies are added, so the
        // save they cause cannot hold the coins without the collected level.
        record->setCollectedBadgeLevel(record->collectedBadgeLevel() + 1);
        self->writeProgressToProfile();
        // Coins, powerups and the collected level reach the device in one save.
        velmora::data::UserInfo::instance()->addCurrencies(coins, powerups);
        self->_coinsPaid += coins;
        self->_powerupsPaid += powerups;
        EventsLog::credit("challenge", coins, powerups);
        EventsLog::write("challenge_collect", engine::Json{{"id", identity},
                                                           {"c", record->collectedBadgeLevel()},
                                                           {"coins", coins},
                                                           {"powerups", powerups}});
    };
    auto onClose = [self, record, identity] {
        if (!self) return;
        self->_collecting = false;
        // The flag is already down when the timer starts, so a collect tap during the delay can
        // open a popup of its own. The search below then finds collecting in progress and does
        // nothing.
        Utils::leanSetTimeout(self.get(), kNextCollectDelaySeconds, [self, record, identity] {
            if (!self) return;
            self->checkActiveChallenges(false);
            for (TimedChallengeContext* active : self->_activeChallenges) {
                // The search includes the challenge just shown, so a second badge from the same
                // round gets its popup next. A popup closed before it paid leaves its reward
                // pending, and it is offered again while the challenge is active.
                if (active->progress()->pendingCollect()) {
                    self->collectChallengeReward(active);
                    return;
                }
            }
            // A challenge paid in full gives its place to the one with the highest progress, and
            // if none is left the screen does not open. Otherwise the same challenge stays on
            // display.
            if (record->fullyCollected()) {
                self->checkActiveChallenges(false);
                if (self->_activeChallenges.empty()) return;
                self->checkActiveChallenges(true);
            } else {
                self->setCurrentDisplayChallenge(identity);
            }
            if (self->_openChallengesScreen) self->_openChallengesScreen();
        });
    };
    if (_openRewardPopup) {
        _openRewardPopup(*challenge, coins, powerups, std::move(onParticles), std::move(onClose));
    } else {
        // Without a popup the two steps run in the same order as with one: first the payment, then
        // the closing that frees the flag and looks for further rewards.
        onParticles();
        onClose();
    }
}

// --- the profile -----------------------------------------------------------------------------------

void TimedChallengeManager::writeProgressToProfile(bool notify) {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    // Built afresh rather than copied: every record is rewritten anyway.
    ::Collections collections;
    // The new object replaces the player's whole collections, so the tags have to be carried over
    // or this write would drop them.
    collections.setTags(user->Collections().tags());
    auto& list = collections.timedChallengeProgress();
    list.reserve(_progressContexts.size());
    for (const auto& record : _progressContexts) list.push_back(engine::toJson(*record));
    if (notify)
        user->setCollections(std::move(collections));
    else
        user->setCollectionsUnnotified(std::move(collections));
}

void TimedChallengeManager::saveProfile() {
    if (_batchingReport) {
        _saveWanted = true;
        return;
    }
    // Clearing the flag here also disarms a waiting delayed save, which checks it before writing.
    _progressUnsaved = false;
    writeProgressToProfile();
    velmora::data::UserInfo::instance()->save(false);
}

void TimedChallengeManager::noteUnsavedProgress() {
    // The first unsaved change starts the timer and later ones share it, so steady play cannot
    // keep pushing the save back.
    if (_progressUnsaved) return;
    _progressUnsaved = true;
    engine::Ref<TimedChallengeManager> self = refAs<TimedChallengeManager>();
    Utils::leanSetTimeout(this, UNSAVED_PROGRESS_SECONDS, [self] {
        // The flag is tested again because a full save may have happened in the meantime.
        if (self && self->_progressUnsaved) self->saveProfile();
    });
}

void TimedChallengeManager::writeUnsavedProgress() {
    if (!_progressUnsaved) return;
    // This only brings the profile object up to date, without notifying listeners and without
    // saving it; storing it is left to the caller.
    _progressUnsaved = false;
    writeProgressToProfile(false);
}

// Only a pause with unsaved progress leads to a save; resuming does nothing.
void TimedChallengeManager::onApplicationPause(bool paused) {
    // A phone may end a paused game without another word.
    if (paused && _progressUnsaved) saveProfile();
}
