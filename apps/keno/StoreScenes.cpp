#include "StoreScenes.h"

#include "store/AdManager.h"
#include "store/IAPManager.h"
#include "store/StorePopup.h"

bool isStoreScene(const std::string& scene) {
    return scene == "store" || scene == "store-powerups" || scene == "payment-sheet" || scene == "ad";
}

void startStoreScene(const std::string& scene) {
    if (scene == "store") {
        StorePopup::open(StorePopup::DisplayPage::COINS);
    } else if (scene == "store-powerups") {
        StorePopup::open(StorePopup::DisplayPage::POWERUPS);
    } else if (scene == "payment-sheet") {
        // The store page with the sheet of its most popular pack over it, as after a tap on its tile.
        StorePopup::open(StorePopup::DisplayPage::COINS);
        IAPManager* manager = IAPManager::instance();
        if (const IAPContext* pack = IAPManager::findCatalogueEntry("coins2");
            manager != nullptr && pack != nullptr)
            manager->initiatePurchase(*pack, nullptr, nullptr);
    } else if (scene == "ad") {
        if (AdManager* ads = AdManager::instance()) ads->requestRewarded(nullptr);
    }
}
