/*
 * Shows a location's achievements, one per row. open makes sure a prefab is available and gives
 * the popup a copy of the location, then init fills the rows and headings from it. start also
 * listens to the running game, so init runs again on its state changes while the popup is active.
 */
#include "locations/AchievementsPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/widgets/Label.h"
#include "keno/KenoGame.h"
#include "locations/AchievementItem.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>

using velmora::system::PopupId;
using velmora::system::PopupManager;

AchievementsPopup::AchievementsPopup(std::string name) : Popup(std::move(name)) {}

void AchievementsPopup::open(const LocationContext& location) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("achievements not shown: there is no popup manager");
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::ACHIEVEMENTS);
    // Registers the built-in prefab only when this path is configured and still has no asset.
    if (context != nullptr && context->filePath() == kPrefabPath && !engine::Assets::instance().has(kPrefabPath))
        registerPrefab();
    manager->openPopup<AchievementsPopup>(PopupId::ACHIEVEMENTS, [location](AchievementsPopup* popup) {
        // init reads the stored location, so it has to be set first.
        popup->_locationContext = location;
        popup->init();
        popup->show(true);
    });
}

void AchievementsPopup::start() {
    Popup::start();
    // Rounds played behind the screen move its counters.
    if (KenoGame* table = KenoGame::instance())
        _connections.emplace_back(table->KenoGameStateChangedEvent, [this](KenoGameState) {
            // An inactive popup can skip the refresh, because open runs init again before showing
            // it.
            if (active()) init();
        });
}

void AchievementsPopup::init() {
    const std::vector<std::string> sheet = _locationContext.achievementSprites();
    const auto& achievements = _locationContext.achievements();
    for (std::size_t k = 0; k < displayItems.size(); ++k) {
        // Rows without an achievement are hidden. The others are switched on again below, since an
        // earlier location may have left them hidden.
        if (k >= achievements.size()) {
            displayItems[k]->setActive(false);
            continue;
        }
        std::vector<std::string> sprites;
        for (std::size_t level = 0; level < 5; ++level) {
            // The sheet is grouped by level, five achievements to a level: the third achievement
            // (k = 2) at GOLD (3) is entry 2 + 5 × 3 = 17. A missing entry becomes an empty
            // string, so that positions in sprites still equal badge levels.
            const std::size_t at = k + 5 * level;
            sprites.push_back(at < sheet.size() ? sheet[at] : std::string());
        }
        displayItems[k]->setActive(true);
        displayItems[k]->init(achievements[k], std::move(sprites));
    }
    if (titleText != nullptr) titleText->setText(_locationContext.displayName());
    if (totalRewardText != nullptr)
        totalRewardText->setText(fmt::format("Current reward: +{} Bonus Coins every free collect!",
                                             _locationContext.achievementBonusTotal()));
    if (subTitleText != nullptr)
        subTitleText->setText(_locationContext.achievementCompletionPercentage() >= 1.0f ? "Location Completed!"
                                                                                        : "ACHIEVEMENTS");
}

void AchievementsPopup::close() {
    show(false);
    Popup::close();
}
