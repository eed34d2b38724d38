#include "profile/UserInfo.h"

#include "engine/Log.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "goals/GoalManagerContext.h"
#include "goals/TimedChallengeManager.h"
#include "online/MessageManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfoExtensions.h"
#include "util/Utils.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace velmora::data {

namespace {

// The code VelmoraWebServices reports for a 2xx reply whose envelope says the server did not take it.
constexpr const char* kRefusedCode = "200";

}  // namespace

int UserInfo::runningVersion() {
    return VelmoraWebServices::applicationVersion();
}

// --- packed texts --------------------------------------------------------------------------

// Until the stored counters are unpacked the live map only holds what was counted since start; packing
// it then would write a handful of counters over the player's whole set.
void UserInfo::refreshAchievementStatsFromCounters() {
    if (_achievementsInitialized && !_achievementStatsDict.empty())
        _achievementStats = UserInfoExtensions::toJsonString(_achievementStatsDict);
}

void UserInfo::noteEarlyCount(const std::string& trait, std::optional<int> assigned, int added) {
    if (assigned) _assignedSinceSave[trait] = _remoteSavesSent;
    if (_achievementsInitialized) return;
    EarlyCount& early = _earlyCounts[trait];
    if (assigned) {
        early.assigned = assigned;
        early.added = 0;
    }
    early.added += added;
}

bool UserInfo::unpackAchievementStats() {
    std::optional<Counters> counters = UserInfoExtensions::fromJsonString(_achievementStats);
    if (!counters && !_localAchievementStats.empty() && _localAchievementStats != _achievementStats) {
        counters = UserInfoExtensions::fromJsonString(_localAchievementStats);
        if (counters) _achievementStats = _localAchievementStats;
    }
    if (!counters) {
        // The text stays as it is in both copies, so a later fix can still read it.
        engine::Log::warn("UserInfo: achievement counters do not read; they are not saved in this run");
        return false;
    }
    // Counts made before login are this device's own; a server copy adopted later must not drop them.
    _achievementStatsBase = *counters;
    for (const auto& [trait, early] : _earlyCounts) {
        int& counter = counters->try_emplace(trait, 0).first->second;
        if (early.assigned) counter = *early.assigned;
        counter += early.added;
    }
    _earlyCounts.clear();
    _achievementStatsDict = std::move(*counters);
    _achievementsInitialized = true;
    return true;
}

void UserInfo::unpackDailyGoalsStats() {
    auto context = std::make_unique<GoalManagerContext>();
    if (engine::fromJsonText(_dailyGoalsStats, *context)) {
        _goalManagerContext = std::move(context);
    } else if (!_goalManagerContext) {
        _goalManagerContext = std::make_unique<GoalManagerContext>();
    }
    _dailyGoalsInitialized = true;
}

void UserInfo::unpackAfterMerge() {
    // Before login, finalizeLogin unpacks whatever document won.
    if (_achievementsInitialized) {
        if (auto counters = UserInfoExtensions::fromJsonString(_achievementStats)) {
            // The adopted copy's counters plus what this device counted since its base: losing either
            // would undo play that really happened.
            Counters merged = *counters;
            for (const auto& [trait, live] : _achievementStatsDict) {
                // A value the device set is the newest fact about that counter.
                if (_assignedSinceSave.count(trait) != 0) {
                    merged[trait] = live;
                    continue;
                }
                auto base = _achievementStatsBase.find(trait);
                const long long counted = static_cast<long long>(live) - (base != _achievementStatsBase.end() ? base->second : 0);
                if (counted == 0) continue;
                long long sum = static_cast<long long>(merged[trait]) + counted;
                merged[trait] = static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
            }
            _achievementStatsBase = std::move(*counters);
            _achievementStatsDict = std::move(merged);
            ++_merges;
            _achievementStats = UserInfoExtensions::toJsonString(_achievementStatsDict);
        }
    }
    if (_dailyGoalsInitialized) {
        auto context = std::make_unique<GoalManagerContext>();
        if (engine::fromJsonText(_dailyGoalsStats, *context)) _goalManagerContext = std::move(context);
        // The manager keeps its own copy of the day's goals; without re-reading it would write the
        // pre-merge set back over the merged one at its next save.
        if (DailyGoalManager::instance()->initialized()) DailyGoalManager::instance()->reloadFromProfile();
    }
}

// --- saving --------------------------------------------------------------------------------

void UserInfo::save(bool forceRemote) {
    _plays += 1;
    UserInfoUpdatedEvent.raise();
    if (_dailyGoalsInitialized && _goalManagerContext)
        _dailyGoalsStats = engine::toJsonText(*_goalManagerContext);
    if (_achievementsInitialized) {
        // Never pack a map that holds fewer counters than the stored text over it.
        if (_achievementStatsDict.size() >= UserInfoExtensions::counterCount(_achievementStats)) {
            _achievementStats = UserInfoExtensions::toJsonString(_achievementStatsDict);
        }
    }
    if (forceRemote) {
        saveToLocal();
        saveToRemote();
        return;
    }
    _saveCount += 1;
    saveToLocal();
    if (_saveCount >= kSavesPerRemoteSave) {
        _saveCount = 0;
        saveToRemote();
    }
}

void UserInfo::saveToLocal() {
    refreshAchievementStatsFromCounters();
    if (TimedChallengeManager* challenges = TimedChallengeManager::instance()) challenges->writeUnsavedProgress();
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr) return;
    prefs->setString(kUserInfoKey, toJsonText());
}

void UserInfo::saveToRemote() {
    refreshAchievementStatsFromCounters();
    if (TimedChallengeManager* challenges = TimedChallengeManager::instance()) challenges->writeUnsavedProgress();
    const bool carriesForcePush = _forcePush;
    const int pushGeneration = _forcePushGeneration;
    std::weak_ptr<int> alive = _lifetime;
    std::optional<Counters> sentCounters;
    if (_achievementsInitialized) sentCounters = _achievementStatsDict;
    const long long saveNumber = _remoteSavesSent++;
    const long long mergesAtSend = _merges;
    VelmoraWebServices::instance()->savePlayer(
        toJsonText(),
        [this, alive, carriesForcePush, pushGeneration, sentCounters, saveNumber, mergesAtSend] {
            if (alive.expired()) return;
            // The server holds these counts now; a later merge adds only what came after.
            if (sentCounters && _achievementsInitialized && mergesAtSend == _merges)
                _achievementStatsBase = *sentCounters;
            std::erase_if(_assignedSinceSave, [saveNumber](const auto& entry) { return entry.second <= saveNumber; });
            // The server has taken the operator's copy back from us; echoing the flag any longer would
            // let this device overwrite the operator's next push before it has even fetched it.
            if (carriesForcePush && _forcePush && pushGeneration == _forcePushGeneration) {
                _forcePush = false;
                saveToLocal();
            }
        },
        [this, alive](const std::string& code, const std::string& error) {
            if (alive.expired()) return;
            if (code != kRefusedCode) {
                Utils::log("UserInfo::saveToRemote: {} {}", code, error);
                return;
            }
            _bailout += 1;
            if (_bailout == 1) {
                restoreRemote(nullptr);
            } else if (_bailout >= 2) {
                _bailout = 0;
            }
        });
}

// --- restoring -----------------------------------------------------------------------------

void UserInfo::restore(Action onComplete) {
    if (engine::Preferences* prefs = engine::Preferences::instance()) {
        _doubleDipUsed = prefs->getInt(kDoubleDipUsedKey, 0);
        _username = prefs->getString(kUsernameKey, "");
        const std::string text = prefs->getString(kUserInfoKey);
        if (!text.empty()) readDeviceCopy(text);
    }
    restoreRemote(std::move(onComplete));
}

void UserInfo::readDeviceCopy(const std::string& text) {
    std::string error;
    const std::optional<engine::Json> document = engine::parseJson(text, &error);
    if (!document || !document->is_object()) {
        if (document) error = "not a JSON object";
        keepUnreadableCopy(text, error);
        engine::Preferences::instance()->deleteKey(kUserInfoKey);
        engine::Log::warn("UserInfo: the device copy does not read ({}); kept under {} and removed", error,
                          kUnreadableUserInfoKey);
        return;
    }
    if (!readJson(*document, &error)) {
        // What reads is taken; the next save writes the initial values of the rest over this text, so
        // it is kept aside first.
        keepUnreadableCopy(text, error);
        engine::Log::warn("UserInfo: parts of the device copy do not read ({}); kept under {}", error,
                          kUnreadableUserInfoKey);
    }
    _username = UserInfoExtensions::fromSafeUsernameString(_username);
    _localAchievementStats = _achievementStats;
    UserInfoUpdatedEvent.raise();
}

void UserInfo::keepUnreadableCopy(const std::string& text, const std::string& reason) {
    engine::Preferences* prefs = engine::Preferences::instance();
    engine::Json kept = engine::Json::array();
    if (auto previous = engine::parseJson(prefs->getString(kUnreadableUserInfoKey));
        previous && previous->is_array())
        kept = std::move(*previous);
    for (const engine::Json& entry : kept) {
        const auto found = entry.is_object() ? entry.find("text") : entry.end();
        if (found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == text)
            return;
    }
    const engine::DateTime now = engine::Clock::utcNow();
    kept.push_back(
        engine::Json{{"utc", now.wallMs}, {"utcText", now.toString()}, {"reason", reason}, {"text", text}});
    while (kept.size() > kUnreadableCopiesKept) kept.erase(kept.begin());
    prefs->setString(kUnreadableUserInfoKey, engine::dumpJson(kept));
}

void UserInfo::restoreRemote(Action onComplete) {
    std::weak_ptr<int> alive = _lifetime;
    VelmoraWebServices::instance()->restorePlayer(
        [this, alive, onComplete](const UserInfo& remote) {
            if (alive.expired()) return;
            mergeRemote(remote);
            if (onComplete) onComplete();
        },
        [alive, onComplete](const std::string& code, const std::string& error) {
            if (alive.expired()) return;
            Utils::log("UserInfo::restoreRemote: {} {}", code, error);
            if (onComplete) onComplete();
        });
}

void UserInfo::mergeRemote(const UserInfo& remote) {
    if (!remote.ForcePush()) {
        if (remote.Name() != _username || remote.Email() != _email || remote.OptIn() != _optIn) {
            setName(remote.Name());
            setEmail(remote.Email());
            setOptIn(remote.OptIn());
        }
        // The start date is the server's to set; the device's newer copy takes it on.
        if (_loyaltyStartDate.empty() && !remote.loyaltyStartDateText().empty()) {
            _loyaltyStartDate = remote.loyaltyStartDateText();
            if (remote.Plays() < _plays) saveToLocal();
        }
        if (remote.Plays() < _plays) return;
    } else {
        ++_forcePushGeneration;
    }
    engine::Json document = remote.toJson();
    document["version"] = runningVersion();
    readJson(document);
    unpackAfterMerge();
    saveToLocal();
}

// --- login ---------------------------------------------------------------------------------

void UserInfo::finalizeLogin() {
    if (!_achievementsInitialized) {
        unpackAchievementStats();
        unpackDailyGoalsStats();
    }
    if (!_loggedIn) {
        _loggedIn = true;
        _logins += 1;
        _version = runningVersion();
        save(true);
        UserLoggedInEvent.raise();
        DailyGoalManager::instance()->load();
        startPushMessages();
    }
    UserInfoUpdatedEvent.raise();
}

void UserInfo::startPushMessages() {
    if (MessageManager* messages = MessageManager::instance()) messages->tryInit();
}

// --- the document --------------------------------------------------------------------------

engine::Json UserInfo::toJson() const {
    return engine::toJson(*this);
}

std::string UserInfo::toJsonText() const {
    return engine::toJsonText(*this);
}

bool UserInfo::readJson(const engine::Json& document, std::string* error) {
    return engine::fromJson(document, *this, error);
}

bool UserInfo::readJsonText(std::string_view text, std::string* error) {
    return engine::fromJsonText(text, *this, error);
}

}  // namespace velmora::data
