/*
 * Gives each of the eight bonus games a prefab under the asset path that assetPathOf returns for
 * its kind. The registry receives a function that builds the prefab, so nothing is built here.
 */
#include "engine/Assets.h"
#include "locations/minigames/CaravanMiniGame.h"
#include "locations/minigames/CityMiniGame.h"
#include "locations/minigames/DinoMiniGame.h"
#include "locations/minigames/FishMiniGame.h"
#include "locations/minigames/HrodiMiniGame.h"
#include "locations/minigames/MiniGame.h"
#include "locations/minigames/PonyMiniGame.h"
#include "locations/minigames/SpaceMiniGame.h"
#include "locations/minigames/TreeMiniGame.h"

void MiniGame::registerPrefabs() {
    using M = MiniGameContext::MiniGame;
    struct Entry {
        M kind;
        std::unique_ptr<MiniGame> (*build)();
    };
    // A new game needs a row here, or this function registers nothing for its path.
    static const Entry kGames[] = {
        {M::SEA_OF_TREASURES, &FishMiniGame::createPrefab}, {M::OLD_GROVE, &TreeMiniGame::createPrefab},
        {M::OMEGA_CENTAURI, &SpaceMiniGame::createPrefab},  {M::THE_LOST_CITY, &CityMiniGame::createPrefab},
        {M::HRODIJORD, &HrodiMiniGame::createPrefab},       {M::FRONTIER, &PonyMiniGame::createPrefab},
        {M::CARAVAN, &CaravanMiniGame::createPrefab},       {M::NEANDERTHAL, &DinoMiniGame::createPrefab},
    };
    for (const Entry& entry : kGames) {
        // Copied so that the stored lambda holds the function pointer itself, not a reference to
        // the loop variable.
        auto build = entry.build;
        engine::Assets::instance().registerPrefab(assetPathOf(entry.kind), [build] { return build(); });
    }
}
