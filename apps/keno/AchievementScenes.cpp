/*
 * Brings up one of two screens on request, for a caller that asks again each frame until the
 * answer is true. The level-up popup opens in a single call. The coin flight needs a table first,
 * so its progress is kept in file-level variables between calls and is set up once per process.
 */
#include "AchievementScenes.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/World.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Label.h"
#include "hud/TopHud.h"
#include "keno/KenoGame.h"
#include "keno/MatchedNumbersPanel.h"
#include "locations/AchievementLevelUpPopup.h"
#include "profile/UserInfo.h"

namespace AchievementScenes {

namespace {
// World time at which the table was first seen ready; negative until then.
double tableSince = -1;
bool tableStarted = false;
}  // namespace

// drive() takes any name but the first for the coin flight, so unknown names have to be turned
// away here.
bool handles(const std::string& scene) {
    return scene == "achievement-level-up" || scene == "coin-flight";
}

bool drive(const std::string& scene, const engine::World& world) {
    using velmora::system::MainGame;
    MainGame* game = MainGame::instance();
    if (game == nullptr) return false;
    const LocationContext& classic = game->getLocationContext(Location::CLASSIC);
    if (scene == "achievement-level-up") {
        // Nothing to show, yet true, so the caller does not wait forever.
        if (classic.achievements().empty()) return true;
        const AchievementContext& first = classic.achievements().front();
        // The scene's data directory is thrown away: the counter is set, not earned.
        if (first.requirement().size() >= 3)
            velmora::data::UserInfo::instance()->setAchievementUnsaved(first.trait(), first.requirement()[2]);
        AchievementLevelUpPopup::open(classic, first);
        return true;
    }
    if (!tableStarted) {
        tableStarted = true;
        game->startKenoGame(classic);
        return false;
    }
    KenoGame* table = KenoGame::instance();
    if (table == nullptr || game->state() != velmora::system::GameState::IN_GAME || table->canvas == nullptr)
        return false;
    // A table ready at 12.0 fires on the first frame at or after 13.0.
    if (tableSince < 0) tableSince = world.time().time;
    if (world.time().time - tableSince < 1.0) return false;
    auto* panel = table->canvas->findChild<MatchedNumbersPanel>("MatchedNumbersPanel");
    TopHud* hud = TopHud::instance();
    if (panel == nullptr || hud == nullptr) return true;
    hud->showWinningsPlosion(
        panel->displayText != nullptr ? static_cast<engine::Object*>(panel->displayText) : panel, 2500);
    return true;
}

}  // namespace AchievementScenes
