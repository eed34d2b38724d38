#pragma once

#include "engine/Event.h"
#include "locations/LocationContext.h"
#include "ui/Popup.h"

#include <memory>
#include <vector>

namespace engine {
class Label;
}

class AchievementItem;

// A location's five achievements with their badges, what each needs next, and the bonus the badges
// add to every free collect. Stays current while rounds play behind it.
class AchievementsPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/AchievementsPopup";

    explicit AchievementsPopup(std::string name = "AchievementsPopup");

    static void open(const LocationContext& location);
    void init();
    const LocationContext& locationContext() const { return _locationContext; }

    engine::Label* totalRewardText = nullptr;
    engine::Label* subTitleText = nullptr;
    engine::Label* titleText = nullptr;
    std::vector<AchievementItem*> displayItems;

    void close() override;
    void start() override;

    static std::unique_ptr<AchievementsPopup> createPrefab();
    static void registerPrefab();

private:
    LocationContext _locationContext;
    std::vector<engine::ScopedConnection> _connections;
};
