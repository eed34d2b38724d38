#pragma once

#include "ui/Popup.h"

#include <memory>
#include <string>
#include <vector>

class IAPContext;
class IAPDisplayItem;
namespace engine {
class Button;
class Label;
class Object;
}  // namespace engine

// The store: the catalogue's packs on two pages, coins and powerups. A tile's buy button starts the
// purchase; a successful one opens the reward popup for the pack.
class StorePopup : public velmora::system::Popup {
public:
    enum class DisplayPage : int { NONE = 0, COINS = 1, POWERUPS = 2 };

    static constexpr const char* kPrefabPath = "Prefabs/Popups/StorePopup";

    explicit StorePopup(std::string name = "StorePopup");
    ~StorePopup() override;

    // Layout references (set by the prefab builder).
    engine::Label* title = nullptr;
    engine::Label* subTitle = nullptr;
    engine::Object* coinDisplay = nullptr;
    engine::Object* powerupDisplay = nullptr;
    engine::Button* getCoinsButton = nullptr;
    engine::Button* getPowerupsButton = nullptr;
    // One slot per catalogue index; a slot whose pack is off the store page stays hidden.
    std::vector<IAPDisplayItem*> displayItems;

    // Opens popup STORE on that page (NONE keeps the page it showed last, coins the first time).
    static void open(DisplayPage displayPage);
    // The open store, or null.
    static StorePopup* openStore();

    void showCoins();
    void showPowerups();
    DisplayPage currentPage() const;
    // Gives slot i the catalogue's entry i when it is on the store page.
    void initItems(const std::vector<IAPContext>& iaps);

    static std::unique_ptr<StorePopup> createPrefab();
    static void registerPrefab();
    // Installs StorePopup::open as the way the out-of-currency popup and the HUD reach the store.
    static void installOpenHooks();
};

const char* toString(StorePopup::DisplayPage page);
