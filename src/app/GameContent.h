#pragma once

#include "app/AppSettings.h"
#include "app/MainGame.h"
#include "app/ServiceContent.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGamesContext.h"
#include "rewards/BonusSpinWheelContext.h"
#include "ui/PopupContext.h"

#include <string>
#include <string_view>
#include <vector>

// Everything the game reads from the content folder at start, checked before the first screen is
// built: a designer's typo must stop the game with a line that names the file, the entry and the
// field, not show up later as a wrong colour or a bonus game that reads past its multiplier list.
struct GameContent {
    static constexpr const char* LOCATIONS_FILE = "locations.json";
    static constexpr const char* ACHIEVEMENT_REWARDS_FILE = "achievement_rewards.json";
    static constexpr const char* IAPS_FILE = "iaps.json";

    // Every location, in lobby order (ordered by Location value from 1).
    std::vector<LocationContext> locations;
    // Bonus coins per free collect for each badge level: entry badge − 1 (BRONZE … DIAMOND).
    std::vector<int> achievementRewards;
    // The store's packs, in catalogue order.
    std::vector<IAPContext> iaps;
    // popups.json, one record per PopupId.
    std::vector<velmora::system::PopupContext> popups;
    // settings.json over the built-in values.
    AppSettings settings;
    // service.json and how_to_play.json.
    ServiceContent service;
    // bonus_wheel.json.
    BonusSpinWheelContext bonusSpinWheel;
    // minigames.json: what the bonus games' layouts and rules read.
    MiniGamesContext miniGames;

    // Reads and checks every content file in `dir`. On any fault returns false with one line per
    // fault in `errors` (e.g. `locations.json: entry 3 (NEANDERTHAL): _maxSelects: expected an integer
    // 1..20, got "ten"`); `out` is then only partly filled and must not be used to start the game.
    static bool load(const std::string& dir, GameContent& out, std::vector<std::string>& errors);

    // The single files, for the loader, keno-rtp and tests. `source` names the text in the messages.
    // The fish multiplier count follows from `miniGames` (the built-in bonus-game content when null).
    static bool parseLocations(std::string_view text, std::vector<LocationContext>& out,
                               std::vector<std::string>& errors, const std::string& source = LOCATIONS_FILE,
                               const MiniGamesContext* miniGames = nullptr);
    static bool parseAchievementRewards(std::string_view text, std::vector<int>& out,
                                        std::vector<std::string>& errors,
                                        const std::string& source = ACHIEVEMENT_REWARDS_FILE);

    // iaps.json: every IAPContext field by its name, enums by name, unique skus, prices above 0 with
    // at most two decimals, and the piggy bank's "piggy1" (type NONE, off the store page).
    static bool parseIaps(std::string_view text, std::vector<IAPContext>& out, std::vector<std::string>& errors,
                          const std::string& source = IAPS_FILE);

    // Multipliers a bonus game reads from its list (the largest index its rules reach, plus one); the
    // fish game's follows from its rounds (one per pick that can pay).
    static int requiredMultiplierCount(MiniGameContext::MiniGame miniGame,
                                       const MiniGamesContext& miniGames = MiniGamesContext::current());

    // The scene data MainGame is created with (locations and achievement rewards; daily goals and
    // first-run settings stay as `base` has them).
    velmora::system::MainGame::Content mainGameContent(velmora::system::MainGame::Content base = {}) const;
};
