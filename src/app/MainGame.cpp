/*
 * Runs the main scene: it holds the authored content and the settings, moves between lobby and
 * table, and works out which locations the player's level opens. Construction loads the saved
 * settings, and start builds the lobby, bars and table before entering the lobby through
 * switchState, which does the new state's work and then tells the listeners. startKenoGame takes
 * the same path to the table. The static instance pointer, the root object and the sound source
 * all refer to this object, so releaseInstance has to withdraw them before it goes away.
 */
#include "app/MainGame.h"

#include "app/LoginManager.h"
#include "app/PostLoginManager.h"
#include "engine/Input.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/NativeActivity.h"
#include "engine/platform/Preferences.h"
#include "keno/KenoGame.h"
#include "keno/RoundInFlight.h"
#include "locations/MainLobby.h"
#include "profile/UserInfo.h"
#include "rewards/RewardRequest.h"
#include "store/AnalyticsManager.h"
#include "store/IAPManager.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <algorithm>

namespace velmora::system {

MainGame* MainGame::_instance = nullptr;

namespace {

MainGame::HudHooks& hooks() {
    // Built on first use, so the hooks can be installed before a MainGame exists, and they stay in
    // place when one is destroyed and another created.
    static MainGame::HudHooks h;
    return h;
}

// Invoking an empty std::function throws, so a hook nobody has set is skipped here.
void call(const std::function<void()>& hook) {
    if (hook) hook();
}

// Reads a record saved under `key`; a missing key or a value that does not read leaves `record` as
// it was (fields that did read are kept, as the JSON reader merges).
template <class T>
void loadRecord(const char* key, T& record) {
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr || !prefs->hasKey(key)) return;
    std::string error;
    if (!engine::fromJsonText(prefs->getString(key), record, &error)) {
        engine::Log::warn("MainGame: the saved \"{}\" did not read fully ({}); the rest is kept", key, error);
    }
}

// Hands the text to the preferences without calling their save(); onApplicationPause does that.
// Without preferences the record lives in memory only.
template <class T>
void saveRecord(const char* key, const T& record) {
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr) return;
    prefs->setString(key, engine::toJsonText(record));
}

}  // namespace

void MainGame::setHudHooks(HudHooks h) {
    hooks() = std::move(h);
}

const MainGame::HudHooks& MainGame::hudHooks() {
    return hooks();
}

MainGame::MainGame(Content content, std::string name)
    : engine::Object(std::move(name)),
      _locations(std::move(content.locations)),
      _dailyGoals(std::move(content.dailyGoals)),
      _achievementRewards(std::move(content.achievementRewards)),
      _iaps(std::move(content.iaps)),
      _settingsContext(content.settings),
      _bonusSpinWheelContext(std::move(content.bonusSpinWheelContext)) {
    _instance = this;
    // The saved fields are laid over content.settings, which the initialiser list has already
    // copied, so a field missing from the store keeps its authored value. The sound source is
    // connected last and therefore starts from the loaded settings.
    loadSettings();
    loadPushNotificationSettings();
    if (engine::AppInfo* app = engine::AppInfo::instance()) app->setTargetFrameRate(TARGET_FRAME_RATE);
    connectSoundSettings();
}

MainGame::~MainGame() {
    releaseInstance();
}

void MainGame::onDestroy() {
    releaseInstance();
}

// Reached from both onDestroy and the destructor; the second call finds _instance already cleared
// and stops. The root object has its own check because awake sets it separately from the
// constructor. If a newer MainGame has become the instance, the older one returns before it can
// clear the newer one's sound source.
void MainGame::releaseInstance() {
    if (Utils::rootObject() == this) Utils::setRootObject(nullptr);
    if (_instance != this) return;
    // The sound source reads this object's settings; it must not outlive them.
    if (_soundSettingsConnected) SoundManager::clearSettingsSource();
    _soundSettingsConnected = false;
    _instance = nullptr;
}

void MainGame::connectSoundSettings() {
    // SoundManager gets a callback that captures this object and the address of one of its
    // members. Both dangle after destruction, which is why _soundSettingsConnected records that
    // there is something to withdraw.
    SoundManager::setSettingsSource([this] { return _settingsContext.sfx(); },
                                    &_settingsContext.SettingsChangedEvent);
    _soundSettingsConnected = true;
}

int MainGame::playerLevel() {
    return velmora::data::UserInfo::instance()->Level();
}

// --- location queries --------------------------------------------------------------------------

std::vector<const LocationContext*> MainGame::unlockedLocations() const {
    return unlockedLocations(playerLevel());
}

std::vector<const LocationContext*> MainGame::unlockedLocations(int level) const {
    std::vector<const LocationContext*> unlocked;
    for (const LocationContext& location : _locations) {
        // The limit is inclusive. With unlock levels 1, 5, 5 and 12, a level 7 player gets the
        // first three and a level 12 player gets all four.
        if (location.unlockLevel() <= level) unlocked.push_back(&location);
    }
    return unlocked;
}

int MainGame::highestUnlockedLevel() const {
    int highest = 0;
    bool any = false;
    for (const LocationContext* location : unlockedLocations()) {
        // The first location's level is taken as it is instead of being compared with the initial
        // 0, so 0 is the answer for an empty list and does not act as a lower bound.
        highest = any ? std::max(highest, location->unlockLevel()) : location->unlockLevel();
        any = true;
    }
    return highest;
}

const LocationContext* MainGame::randomHighestUnlockedLocation() const {
    std::vector<const LocationContext*> unlocked = unlockedLocations();
    if (unlocked.empty()) return nullptr;
    int highest = unlocked.front()->unlockLevel();
    for (const LocationContext* location : unlocked) highest = std::max(highest, location->unlockLevel());
    // Locations that share the top level compete equally: with 1, 5 and 5 unlocked, the two at
    // level 5 are the candidates and the one at level 1 is not.
    std::vector<const LocationContext*> candidates;
    for (const LocationContext* location : unlocked) {
        if (location->unlockLevel() == highest) candidates.push_back(location);
    }
    // Relies on range leaving out its upper bound: two candidates must give index 0 or 1. The
    // early return above guarantees at least one candidate.
    return candidates[static_cast<std::size_t>(
        engine::Random::range(0, static_cast<int>(candidates.size())))];
}

bool MainGame::isHighestUnlockedLocation(const LocationContext& location) const {
    return location.unlockLevel() == highestUnlockedLevel();
}

bool MainGame::isHighestUnlockedLocation(Location location) const {
    return isHighestUnlockedLocation(getLocationContext(location));
}

const LocationContext* MainGame::randomUnlockedLocation() const {
    // NONE stays in place when there is no table or the table has no location yet, so no real
    // location is left out of the draw.
    Location current = Location::NONE;
    if (KenoGame* table = KenoGame::instance(); table != nullptr && table->currentLocation() != nullptr) {
        current = table->currentLocation()->location();
    }
    return randomUnlockedLocation(current);
}

const LocationContext* MainGame::randomUnlockedLocation(Location current) const {
    std::vector<const LocationContext*> unlocked = unlockedLocations();
    if (unlocked.empty()) return nullptr;
    std::vector<const LocationContext*> others;
    for (const LocationContext* location : unlocked) {
        if (location->location() != current) others.push_back(location);
    }
    // Only the table's own location is open: it is the one there is to offer.
    if (others.empty()) return unlocked.front();
    return others[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(others.size())))];
}

const LocationContext& MainGame::getLocationContext(Location location) const {
    for (const LocationContext& context : _locations) {
        if (context.location() == location) return context;
    }
    // A static record keeps the returned reference valid after the call. All failed lookups share
    // it, so callers recognise a miss by its location value, not by a null.
    static const LocationContext empty;
    return empty;
}

bool MainGame::isUnlockedLocation(Location location) const {
    for (const LocationContext* context : unlockedLocations()) {
        if (context->location() == location) return true;
    }
    return false;
}

const LocationContext* MainGame::nextLockedLocation() const {
    const int level = playerLevel();
    const LocationContext* next = nullptr;
    for (const LocationContext& location : _locations) {
        if (location.unlockLevel() <= level) continue;
        // The strict comparison keeps the earlier entry on a tie. For a level 7 player and locked
        // levels 12, 9 and 9, the result moves from 12 to the first 9 and stays there.
        if (next == nullptr || location.unlockLevel() < next->unlockLevel()) next = &location;
    }
    return next;
}

std::vector<const AchievementContext*> MainGame::achievements() const {
    std::vector<const AchievementContext*> all;
    for (const LocationContext& location : _locations) {
        // The pointers lead into the achievement lists held by the locations themselves, so
        // replacing the location list invalidates them too.
        for (const AchievementContext& achievement : location.achievements()) all.push_back(&achievement);
    }
    return all;
}

std::vector<const DailyGoalContext*> MainGame::allDailyGoals() const {
    std::vector<const DailyGoalContext*> all;
    for (const DailyGoalContext& goal : _dailyGoals) all.push_back(&goal);
    for (const DailyGoalContext* goal : allLocationDailyGoals()) all.push_back(goal);
    return all;
}

std::vector<const DailyGoalContext*> MainGame::allLocationDailyGoals() const {
    std::vector<const DailyGoalContext*> all;
    for (const LocationContext& location : _locations) {
        for (const DailyGoalContext& goal : location.dailyGoals()) all.push_back(&goal);
    }
    return all;
}

// --- lifecycle -----------------------------------------------------------------------------------

void MainGame::awake() {
    // Delayed callbacks that name no owner end with the main scene.
    Utils::setRootObject(this);
}

// The lobby, bars and table are created before switchState because entering the lobby state resets
// each of them. The loading screen is hidden only after that work, so the player does not see the
// scene being put together. The post-login sequence comes last, since its prompts belong on top of
// the finished lobby.
void MainGame::start() {
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    IAPManager::create();
    MainLobby::create();
    call(hooks().createTopHud);
    call(hooks().createBottomHud);
    KenoGame::create();
    switchState(GameState::MAIN_LOBBY);
    user->finalizeLogin();
    // A round the last run took the bet for but never credited (killed, closed) is paid now, once.
    RoundInFlight::settlePending();
    if (LoginManager* login = LoginManager::instance()) login->hide();
    PostLoginManager::instance()->Execute();
}

// Handles a back press at most once, whether it is seen here or was left by update. A press in
// frame 100 with two steps is handled by the first, which stores 100, so the second step ignores
// it. If frame 100 has no step, update sets the pending flag and the next step handles the press.
void MainGame::physicsStep() {
    engine::World* w = world();
    if (w == nullptr) return;
    const std::int64_t frame = w->time().frameCount;
    // Several steps can run in one frame; the press counts once.
    const bool pressedNow = w->input().getKeyDown(engine::Key::BACK) && _backKeyFrame != frame;
    if (!pressedNow && !_backKeyPending) return;
    _backKeyPending = false;
    _backKeyFrame = frame;
    handleBackKey();
}

void MainGame::update() {
    engine::World* w = world();
    if (w == nullptr) return;
    // At 60 frames a second some frames run no physics step; their press is not lost.
    if (w->input().getKeyDown(engine::Key::BACK) && _backKeyFrame != w->time().frameCount) {
        _backKeyPending = true;
    }
}

void MainGame::handleBackKey() {
    // Outside the lobby the press is dropped: physicsStep has already cleared the pending flag, so
    // it does not take effect later when the lobby returns.
    if (_currentState != GameState::MAIN_LOBBY) return;
    engine::NativeActivity* activity = engine::NativeActivity::instance();
    if (activity == nullptr) return;
    activity->moveTaskToBack();
    activity->finish();
}

void MainGame::onApplicationPause(bool paused) {
    // A phone pauses the game exactly when it loses focus; the analytics services want both edges.
    AnalyticsManager::OnApplicationFocus(!paused);
    if (!paused) return;
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    // Before login there is no profile to save yet, so both the reward credit and the save are
    // skipped.
    if (!user->loggedIn()) return;
    // A reward still on screen (or waiting for it) is credited before the save that may be the last.
    RewardPopupQueue::creditPending();
    user->save(false);
    // The store keeps every write already; this pushes them towards stable storage as well.
    if (engine::Preferences* prefs = engine::Preferences::instance()) prefs->save();
}

// --- opening a location --------------------------------------------------------------------------

void MainGame::startKenoGame(const LocationContext& location) {
    KenoGame* table = KenoGame::instance();
    // The state alone is not enough: a request for a different location while at the table must go
    // on. In that case switchState does nothing, and init alone moves the table to the new
    // location.
    if (_currentState == GameState::IN_GAME && table != nullptr && table->currentLocation() != nullptr &&
        table->currentLocation()->location() == location.location()) {
        return;
    }
    // The caller's record may belong to something the state work or closing the popups replaces.
    const LocationContext opening = location;
    switchState(GameState::IN_GAME);
    if (engine::Preferences* prefs = engine::Preferences::instance()) {
        prefs->setInt(LAST_LOCATION_KEY, static_cast<int>(opening.location()));
    }
    if (PopupManager* popups = PopupManager::instance()) popups->closeAll();
    // The table is looked up again because the state change has run resetKenoGame since `table`
    // was read.
    if (KenoGame* current = KenoGame::instance()) current->init(opening);
}

// --- state ---------------------------------------------------------------------------------------

void MainGame::switchState(GameState newState) {
    if (newState == _currentState) return;
    // Both fields are updated before the state work, so code called from it already sees the new
    // state. The first switch at start-up raises the event with NONE and MAIN_LOBBY.
    _lastState = _currentState;
    _currentState = newState;
    handleStateChange(newState);
    StateChangedEvent.raise(_lastState, newState);
}

void MainGame::handleStateChange(GameState newState) {
    switch (newState) {
        case GameState::IN_GAME:
            // The top bar has no call here and stays up at the table; only the lobby and the
            // bottom bar are taken away.
            MainLobby::remove();
            call(hooks().removeBottomHud);
            KenoGame::resetKenoGame(true);
            break;
        case GameState::MAIN_LOBBY:
            MainLobby::resetMainLobby();
            call(hooks().resetTopHud);
            call(hooks().resetBottomHud);
            KenoGame::resetKenoGame(false);
            break;
        case GameState::NONE: break;
    }
}

// --- persistence ---------------------------------------------------------------------------------

void MainGame::loadSettings() {
    // Reading into a copy leaves the old values available for the comparison below. The copy
    // starts from the current settings, so fields absent from the saved text keep their present
    // values.
    SettingsContext loaded = _settingsContext;
    loadRecord(SETTINGS_KEY, loaded);
    // Only these three values decide whether listeners are told. A new setting that listeners must
    // follow on a reload needs its own comparison here.
    const bool changed = loaded.sfx() != _settingsContext.sfx() ||
                         loaded.gameSpeed() != _settingsContext.gameSpeed() ||
                         loaded.animationStyle() != _settingsContext.animationStyle();
    _settingsContext = loaded;
    // Listeners that are already there (the sound player) follow a reload.
    if (changed) _settingsContext.SettingsChangedEvent.raise();
}

void MainGame::saveSettings() {
    saveRecord(SETTINGS_KEY, _settingsContext);
}

void MainGame::loadPushNotificationSettings() {
    loadRecord(PUSH_NOTIFICATION_SETTINGS_KEY, _pushNotificationsContext);
}

void MainGame::savePushNotificationSettings() {
    saveRecord(PUSH_NOTIFICATION_SETTINGS_KEY, _pushNotificationsContext);
}

}  // namespace velmora::system
