#pragma once

#include "app/SettingsContext.h"
#include "engine/Json.h"
#include "engine/Math.h"
#include "goals/DailyGoalContext.h"
#include "locations/AchievementContext.h"
#include "locations/AchievementPayout.h"
#include "locations/Location.h"
#include "locations/LocationColor.h"
#include "locations/LocationSoundContextAsset.h"
#include "locations/minigames/MiniGameContext.h"
#include "util/SoundManager.h"

#include <string>
#include <vector>

// The design record of one themed room: art, colours, sounds, pick limit, unlock level, its five
// achievements, its own daily goals and its bonus game. Read-only design data once authored; the
// setters are for the content loader and for tests that build locations in code. JSON keys are the
// field names.
class LocationContext {
public:
    using Location = ::Location;

    LocationContext() = default;
    LocationContext(std::string displayName, Location location, int unlockLevel, int maxSelects = 10);

    const std::string& displayName() const { return _displayName; }
    Location location() const { return _location; }
    const std::string& background() const { return _background; }
    // Carried in the data only; achievement keys use the fixed prefix table
    // (LocationContextExtensions::getAchievementPrefix).
    const std::string& AchievementPrefix() const { return _achievementPrefix; }
    const std::string& achievementSpriteSheet() const { return _achievementSpriteSheet; }
    const std::string& icon() const { return _icon; }
    int unlockLevel() const { return _unlockLevel; }
    int maxSelects() const { return _maxSelects; }
    const AchievementPayout& achievementPayout() const { return _achievementPayout; }
    const std::vector<AchievementContext>& achievements() const { return _achievements; }
    const std::vector<DailyGoalContext>& dailyGoals() const { return _dailyGoals; }
    const LocationSoundContextAsset& locationSounds() const { return _locationSounds; }
    const std::vector<std::string>& ballSounds() const { return _locationSounds.ballSounds(); }
    SoundManager::Sound winSound() const { return _winSound; }
    SoundManager::Sound loseSound() const { return _loseSound; }
    const MiniGameContext& miniGame() const { return _miniGame; }
    velmora::system::AnimationStyles defaultAnimStyle() const { return _defaultAnimStyle; }
    bool usesIncrementalSounds() const { return _usesIncrementalSounds; }
    engine::Color boardItemNormalTextColor() const { return _boardItemNormalTextColor.value; }
    engine::Color boardItemWinTextColor() const { return _boardItemWinTextColor.value; }
    engine::Color boardItemSelectedTextColor() const { return _boardItemSelectedTextColor.value; }
    engine::Color boardItemSelectedColor() const { return _boardItemSelectedColor.value; }
    engine::Color boardItemNormalColor() const { return _boardItemNormalColor.value; }
    engine::Color boardItemWinColor() const { return _boardItemWinColor.value; }
    engine::Color backgroundColor() const { return _backgroundColor.value; }

    void setDisplayName(std::string displayName) { _displayName = std::move(displayName); }
    void setLocation(Location location) { _location = location; }
    void setBackground(std::string background) { _background = std::move(background); }
    void setAchievementPrefix(std::string prefix) { _achievementPrefix = std::move(prefix); }
    void setAchievementSpriteSheet(std::string sheet) { _achievementSpriteSheet = std::move(sheet); }
    void setIcon(std::string icon) { _icon = std::move(icon); }
    void setUnlockLevel(int unlockLevel) { _unlockLevel = unlockLevel; }
    void setMaxSelects(int maxSelects) { _maxSelects = maxSelects; }
    void setAchievementPayout(AchievementPayout payout) { _achievementPayout = payout; }
    void setAchievements(std::vector<AchievementContext> achievements) {
        _achievements = std::move(achievements);
    }
    void setDailyGoals(std::vector<DailyGoalContext> dailyGoals) { _dailyGoals = std::move(dailyGoals); }
    void setLocationSounds(LocationSoundContextAsset sounds) { _locationSounds = std::move(sounds); }
    void setWinSound(SoundManager::Sound sound) { _winSound = sound; }
    void setLoseSound(SoundManager::Sound sound) { _loseSound = sound; }
    void setMiniGame(MiniGameContext miniGame) { _miniGame = std::move(miniGame); }
    void setDefaultAnimStyle(velmora::system::AnimationStyles style) { _defaultAnimStyle = style; }
    void setUsesIncrementalSounds(bool incremental) { _usesIncrementalSounds = incremental; }
    void setBoardItemNormalTextColor(engine::Color c) { _boardItemNormalTextColor.value = c; }
    void setBoardItemWinTextColor(engine::Color c) { _boardItemWinTextColor.value = c; }
    void setBoardItemSelectedTextColor(engine::Color c) { _boardItemSelectedTextColor.value = c; }
    void setBoardItemSelectedColor(engine::Color c) { _boardItemSelectedColor.value = c; }
    void setBoardItemNormalColor(engine::Color c) { _boardItemNormalColor.value = c; }
    void setBoardItemWinColor(engine::Color c) { _boardItemWinColor.value = c; }
    void setBackgroundColor(engine::Color c) { _backgroundColor.value = c; }

    // --- pictures (art paths the renderer resolves; read on every call) -----------------------
    static constexpr int BADGE_SPRITE_COUNT = 25;
    const std::string& backgroundImage() const { return _background; }
    const std::string& iconImage() const { return _icon; }
    // The 25 badge pictures of the sheet folder, "<sheet>/badge_<index>.svg" with index
    // badgeColor × 5 + the achievement's column; empty when the location has no sheet.
    std::vector<std::string> achievementSprites() const;

    // --- derived ----------------------------------------------------------------------------
    // "" for NONE; else the displayName of the first entry of MainGame's locations with that value
    // ("" when there is no MainGame or no such entry).
    static std::string getLocationName(Location location);
    bool hasMiniGame() const { return _miniGame.miniGame() != MiniGameContext::MiniGame::NONE; }
    // The player's level is below the unlock level.
    bool isLocked() const;
    // The profile's counters hold "<prefix>_collected".
    bool achievementPayoutCollected() const;
    // currentAchievementRequirementTotal ÷ achievementRequirementTotal, clamped to 0…1 (0 when the
    // location has no thresholds).
    float achievementCompletionPercentage() const;
    // Σ of each achievement's counter clamped to 0…its last threshold: counters above a threshold do
    // not make up for others.
    int currentAchievementRequirementTotal() const;
    int achievementRequirementTotal() const;
    int achievementBonusTotal() const;
    // Pays the chest once (coins and powerups), records "<prefix>_collected" and saves the profile;
    // nothing when already collected or not complete.
    void collectAchievementPayout() const;

    template <class V>
    void visitFields(V& v) {
        v("_displayName", _displayName);
        v("_location", _location);
        v("_background", _background);
        v("_achievementPrefix", _achievementPrefix);
        v("_achievementSpriteSheet", _achievementSpriteSheet);
        v("_icon", _icon);
        v("_unlockLevel", _unlockLevel);
        v("_maxSelects", _maxSelects);
        v("_achievementPayout", _achievementPayout);
        v("_achievements", _achievements);
        v("_dailyGoals", _dailyGoals);
        v("_locationSounds", _locationSounds);
        v("_winSound", _winSound);
        v("_loseSound", _loseSound);
        v("_miniGame", _miniGame);
        v("_defaultAnimStyle", _defaultAnimStyle);
        v("_usesIncrementalSounds", _usesIncrementalSounds);
        v("_boardItemNormalTextColor", _boardItemNormalTextColor);
        v("_boardItemWinTextColor", _boardItemWinTextColor);
        v("_boardItemSelectedTextColor", _boardItemSelectedTextColor);
        v("_boardItemSelectedColor", _boardItemSelectedColor);
        v("_boardItemNormalColor", _boardItemNormalColor);
        v("_boardItemWinColor", _boardItemWinColor);
        v("_backgroundColor", _backgroundColor);
    }

private:
    std::string _displayName;
    Location _location = Location::NONE;
    std::string _background;
    std::string _achievementPrefix;
    std::string _achievementSpriteSheet;
    std::string _icon;
    int _unlockLevel = 0;
    int _maxSelects = 10;
    AchievementPayout _achievementPayout;
    std::vector<AchievementContext> _achievements;
    std::vector<DailyGoalContext> _dailyGoals;
    LocationSoundContextAsset _locationSounds;
    SoundManager::Sound _winSound = SoundManager::Sound::RIGHT;
    SoundManager::Sound _loseSound = SoundManager::Sound::WRONG;
    MiniGameContext _miniGame;
    velmora::system::AnimationStyles _defaultAnimStyle = velmora::system::AnimationStyles::DEFAULT;
    bool _usesIncrementalSounds = true;
    LocationColor _boardItemNormalTextColor{engine::Color::white()};
    LocationColor _boardItemWinTextColor{engine::Color::white()};
    LocationColor _boardItemSelectedTextColor{engine::Color::white()};
    LocationColor _boardItemSelectedColor{engine::Color::white()};
    LocationColor _boardItemNormalColor{engine::Color::white()};
    LocationColor _boardItemWinColor{engine::Color::white()};
    LocationColor _backgroundColor{engine::Color::white()};
};
