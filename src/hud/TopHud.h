#pragma once

#include "engine/Object.h"
#include "store/OutOfPopup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Canvas;
}  // namespace engine
class CoinDisplay;
class CollectButton;
class PiggyButton;
class HelpButton;
class HomeButton;
class LevelDisplay;
class PowerupDisplay;

// The bar across the top of the lobby and the table: coins, powerups, level, the free collect and
// piggy bank, home and help. Every reward in the game flies its coins and powerups to these
// counters through the bar's fly-to calls. Created once and then only shown and hidden.
class TopHud : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/TopHud";
    // Over the lobby and the table, under every popup.
    static constexpr int kSortingOrder = 100;
    static constexpr float kBarHeight = 150;

    // Which fly-to effect a reward asks for.
    enum class PlosionType : int { NONE = 0, COIN = 1, BONUS_COIN = 2, POWERUP = 3, WINNINGS = 4 };

    // The fly-to effects belong to the round presentation, which installs them here; without them a
    // fly-to is only logged (the amounts themselves are credited by the callers either way).
    using PlosionHook = std::function<void(PlosionType type, engine::Object* from, int amount)>;
    static void setPlosionHook(PlosionHook hook);
    static bool hasPlosionHook();
    // The store installs how it opens on a page; without it a tap on a counter is logged and dropped.
    using OpenStoreHook = std::function<void(OutOfPopup::DisplayPage page)>;
    static void setOpenStoreHook(OpenStoreHook hook);
    static void openStore(OutOfPopup::DisplayPage page);

    explicit TopHud(std::string name = "TopHud");
    ~TopHud() override;

    static TopHud* instance() { return _instance; }

    // Instantiates ASSET_PATH when there is no bar.
    static void create();
    // create(), then show(true).
    static void resetHud();
    // show(false) when the bar exists.
    static void remove();

    // --- scene references (set by the prefab builder; non-owning) ---------------------------
    engine::Canvas* mainCanvas = nullptr;
    // The layer over the bar where the fly-to effects draw.
    engine::Object* particlePlosions = nullptr;
    CoinDisplay* coinDisplay = nullptr;
    PowerupDisplay* powerupDisplay = nullptr;
    LevelDisplay* levelDisplay = nullptr;
    HomeButton* homeButton = nullptr;
    HelpButton* helpButton = nullptr;
    // Where the free-collect and piggy-bank buttons go when those features add them.
    engine::Object* collectButtonSlot = nullptr;
    engine::Object* piggyButtonSlot = nullptr;
    CollectButton* collectButton = nullptr;
    PiggyButton* piggyButton = nullptr;

    void show(bool shouldShow);
    bool isShown() const;

    // Coins (or powerups) fly from positionTransform to the matching counter.
    void showCoinPlosion(engine::Object* positionTransform, int amount);
    void showBonusCoinPlosion(engine::Object* positionTransform, int amount);
    void showPowerupPlosion(engine::Object* positionTransform, int amount);
    void showWinningsPlosion(engine::Object* positionTransform, int amount);

    static std::unique_ptr<TopHud> createPrefab();
    static void registerPrefab();

    void awake() override;
    void onDestroy() override;

private:
    void showPlosion(PlosionType type, engine::Object* from, int amount);
    void releaseInstance();

    static TopHud* _instance;
};

const char* toString(TopHud::PlosionType type);
