#pragma once

#include "app/GameState.h"
#include "app/PushNotificationsContext.h"
#include "app/SettingsContext.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "goals/DailyGoalContext.h"
#include "locations/AchievementContext.h"
#include "locations/LocationContext.h"
#include "rewards/BonusSpinWheelContext.h"
#include "store/IAPContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::system {

// The scene data the root is created with (the content loader, or a test building it in code). Kept
// outside the class so its members may have default initialisers and still be a default argument.
struct MainGameContent {
    // Every location, in lobby order.
    std::vector<LocationContext> locations;
    // Daily-goal definitions that belong to no location.
    std::vector<DailyGoalContext> dailyGoals;
    // Coins added to every free collect per badge level: entry badge − 1.
    std::vector<int> achievementRewards;
    // First-run settings, replaced by the saved ones when there are any.
    SettingsContext settings;
    // The store's packs, in catalogue order (the store page's slots follow it).
    std::vector<IAPContext> iaps{};
    // The bonus wheel's slices and their chances.
    BonusSpinWheelContext bonusSpinWheelContext{};
};

// Root object of the main scene: the game's authored content, the player's settings and the
// application state (lobby or table), and the location queries the rest of the game asks.
class MainGame : public engine::Object {
public:
    static constexpr const char* SETTINGS_KEY = "Settings";
    static constexpr const char* PUSH_NOTIFICATION_SETTINGS_KEY = "PushNotificationSettings";
    static constexpr const char* LAST_LOCATION_KEY = "lastLocation";
    static constexpr int TARGET_FRAME_RATE = 60;

    using OnStateChanged = std::function<void(GameState oldState, GameState newState)>;
    engine::Event<GameState, GameState> StateChangedEvent;

    // The scene data the root is created with (the content loader, or a test building it in code).
    using Content = MainGameContent;

    // The bars of the HUD take part in the start-up and in the state work through these calls; any
    // of them may be empty (tests, a build without the bars).
    struct HudHooks {
        std::function<void()> createTopHud;
        std::function<void()> createBottomHud;
        std::function<void()> resetTopHud;
        std::function<void()> resetBottomHud;
        std::function<void()> removeBottomHud;
    };
    static void setHudHooks(HudHooks hooks);
    static const HudHooks& hudHooks();

    // Becomes the instance, loads the saved settings and push settings, asks for 60 frames per
    // second and hands SoundManager its sound-effects setting.
    explicit MainGame(Content content = {}, std::string name = "MainGame");
    ~MainGame() override;

    static MainGame* instance() { return _instance; }

    // --- content and settings -----------------------------------------------------------
    const std::vector<LocationContext>& locations() const { return _locations; }
    const std::vector<DailyGoalContext>& dailyGoals() const { return _dailyGoals; }
    const std::vector<int>& achievementRewards() const { return _achievementRewards; }
    // The store's packs, in catalogue order (the store page's slots follow it).
    const std::vector<IAPContext>& iaps() const { return _iaps; }
    void setIaps(std::vector<IAPContext> iaps) { _iaps = std::move(iaps); }
    // Replaces the location list (content reload, tests). Pointers from earlier queries go stale.
    void setLocations(std::vector<LocationContext> locations) { _locations = std::move(locations); }
    void setDailyGoals(std::vector<DailyGoalContext> dailyGoals) { _dailyGoals = std::move(dailyGoals); }
    void setAchievementRewards(std::vector<int> rewards) { _achievementRewards = std::move(rewards); }
    const BonusSpinWheelContext& bonusSpinWheelContext() const { return _bonusSpinWheelContext; }
    void setBonusSpinWheelContext(BonusSpinWheelContext context) { _bonusSpinWheelContext = std::move(context); }
    SettingsContext& settingsContext() { return _settingsContext; }
    const SettingsContext& settingsContext() const { return _settingsContext; }
    PushNotificationsContext& pushNotificationsContext() { return _pushNotificationsContext; }

    GameState state() const { return _currentState; }
    GameState lastState() const { return _lastState; }

    // A fully transparent picture and the greyscale material (locked locations) widgets share.
    static constexpr const char* ALPHA_ZERO_SPRITE = "art/ui/alpha_zero.svg";
    static constexpr const char* GRAY_SCALE_MATERIAL = "Greyscale";
    const char* alphaZeroSprite() const { return ALPHA_ZERO_SPRITE; }
    const char* grayScaleMaterial() const { return GRAY_SCALE_MATERIAL; }

    // --- location queries (each builds a new list; pointers into locations()) ---------------
    // Locations, in list order, whose unlock level is at most the player's level.
    std::vector<const LocationContext*> unlockedLocations() const;
    std::vector<const LocationContext*> unlockedLocations(int playerLevel) const;
    // One of the unlocked locations with the greatest unlock level, uniformly; null when none.
    const LocationContext* randomHighestUnlockedLocation() const;
    // The location's unlock level equals the greatest among the unlocked ones (0 when none is).
    bool isHighestUnlockedLocation(const LocationContext& location) const;
    bool isHighestUnlockedLocation(Location location) const;
    // The greatest unlock level among the unlocked locations; 0 when none is unlocked.
    int highestUnlockedLevel() const;
    // An unlocked location other than the table's current one, uniformly; the current one when it
    // is the only unlocked location; null when none is unlocked.
    const LocationContext* randomUnlockedLocation() const;
    const LocationContext* randomUnlockedLocation(Location current) const;
    // The first location with that value, or an empty record (NONE, no achievements, no goals).
    const LocationContext& getLocationContext(Location location) const;
    bool isUnlockedLocation(Location location) const;
    // The locked location that opens next (lowest unlock level, list order among equals); null when
    // every location is open.
    const LocationContext* nextLockedLocation() const;
    std::vector<const AchievementContext*> achievements() const;
    // dailyGoals() followed by allLocationDailyGoals().
    std::vector<const DailyGoalContext*> allDailyGoals() const;
    std::vector<const DailyGoalContext*> allLocationDailyGoals() const;

    // --- state ------------------------------------------------------------------------------
    // No effect for the current state. Otherwise records the last state, does the new state's work
    // and then raises StateChangedEvent(lastState, newState).
    void switchState(GameState newState);

    // Opens a location at the table: nothing when that location is already on the table; otherwise
    // the table state, "lastLocation", every popup closed and the table initialised for it.
    void startKenoGame(const LocationContext& location);

    // --- persistence ------------------------------------------------------------------------
    // "Settings" / "PushNotificationSettings" hold the records' JSON; a missing or unreadable
    // value leaves the record as it is.
    void loadSettings();
    void saveSettings();
    void loadPushNotificationSettings();
    void savePushNotificationSettings();

    // The player's level as the location queries see it (1 without a profile).
    static int playerLevel();

    // --- lifecycle ----------------------------------------------------------------------------
    void awake() override;
    // The start-up: store manager, lobby, bars and table, the lobby state, the end of the login, the
    // loading screen's exit and the post-login sequence.
    void start() override;
    // The back key: in the lobby it sends the application to the background and finishes it.
    void physicsStep() override;
    void update() override;
    // Sent to the background after login: the profile is saved.
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

private:
    void handleStateChange(GameState newState);
    void handleBackKey();
    void connectSoundSettings();
    void releaseInstance();

    std::vector<LocationContext> _locations;
    std::vector<DailyGoalContext> _dailyGoals;
    std::vector<int> _achievementRewards;
    std::vector<IAPContext> _iaps;
    SettingsContext _settingsContext;
    BonusSpinWheelContext _bonusSpinWheelContext;
    PushNotificationsContext _pushNotificationsContext;
    GameState _currentState = GameState::NONE;
    GameState _lastState = GameState::NONE;
    bool _soundSettingsConnected = false;
    // A back press seen in a frame without a physics step waits for the next step.
    bool _backKeyPending = false;
    std::int64_t _backKeyFrame = -1;

    static MainGame* _instance;
};

}  // namespace velmora::system
