#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "locations/LocationContext.h"

#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine
class AchievementProgressDisplay;

// One lobby tile: the location's picture and name, its lock, and its achievement bar. A tap opens the
// location at the table, or shows when it unlocks. Built as a Button so taps arrive as pointer events.
class LocationDisplayItem : public engine::Button {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/LocationDisplayItem";
    static constexpr float LOCK_NOTIF_SECONDS = 3.0f;
    // The busy overlay stays up this long before the table is first built.
    static constexpr float FIRST_TABLE_DELAY_SECONDS = 0.5f;
    static constexpr engine::Color LOCKED_TINT{0.5f, 0.5f, 0.5f, 1.0f};

    explicit LocationDisplayItem(std::string name = "LocationDisplayItem");
    ~LocationDisplayItem() override;

    // --- scene references (set by the prefab builder; non-owning) ---------------------------
    engine::Object* lockIcon = nullptr;
    engine::Object* lockNotif = nullptr;
    engine::Label* lockNotifText = nullptr;
    engine::Label* nameText = nullptr;
    engine::Image* icon = nullptr;
    AchievementProgressDisplay* achievementProgressDisplay() const { return _achievementProgressDisplay; }
    void setAchievementProgressDisplay(AchievementProgressDisplay* display) {
        _achievementProgressDisplay = display;
    }

    const LocationContext& locationContext() const { return _locationContext; }

    void init(const LocationContext& context);
    void bindUI();
    void lockLevel(bool locked);
    void onClick();

    // "Unlocks at level 12!"
    static std::string lockNotifMessage(int unlockLevel);

    static std::unique_ptr<LocationDisplayItem> createPrefab();
    static void registerPrefab();

    void start() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void startTable(const LocationContext& context);

    LocationContext _locationContext;
    AchievementProgressDisplay* _achievementProgressDisplay = nullptr;
    bool _subscribedToEvents = false;
    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _userInfoConnection;
    engine::TweenHandle _lockNotifTimer;
    bool _tableStartPending = false;
};
