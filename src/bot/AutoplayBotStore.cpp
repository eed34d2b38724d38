#include "bot/AutoplayBot.h"
#include "bot/AutoplayBotFind.h"

#include "app/Loading.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "hud/CoinDisplay.h"
#include "hud/PowerupDisplay.h"
#include "store/AdScreen.h"
#include "store/IAPDisplayItem.h"
#include "store/IAPManager.h"
#include "store/PaymentSheet.h"
#include "store/StorePopup.h"
#include "ui/Popup.h"

#include <fmt/format.h>

namespace {

// A purchase the store does not settle in this long (a pending payment, a store that never
// initialises) is left to its own time-outs and the next pack is bought.
constexpr double kBuyPatienceSeconds = 35.0;

}  // namespace

void AutoplayBot::connectPurchases() {
    _purchaseConnection = engine::ScopedConnection(
        IAPManager::PurchaseCreditedEvent,
        [this](const IAPContext& context, const engine::StoreProduct& product, int coins, int powerups,
               bool restored) {
            _purchases.push_back({context.sku(), product.transactionID, coins, powerups, restored, _started});
            ++_credits;
        });
}

bool AutoplayBot::handleStore(velmora::system::Popup* top, Outcome&) {
    auto* store = dynamic_cast<StorePopup*>(top);
    if (store == nullptr) return false;
    // Outside the buying step a store in the way is closed, as a player would.
    if (_step != Step::BUY) tap(store->findChild<engine::Object>("Canvas/Root/MainPanel/CloseButton"));
    return true;
}

bool AutoplayBot::handleAdScreen() {
    AdScreen* ad = AdScreen::current();
    if (ad == nullptr) return false;
    if (ad != _lastAd) {
        _lastAd = ad;
        ++_ads;
    }
    // Interstitials go at once; a rewarded video is watched to the end for its reward.
    if (!ad->rewarded()) tap(ad->closeButton);
    return true;
}

AutoplayBot::Outcome AutoplayBot::stepBuy() {
    if (_buyIndex >= _options.buys.size()) {
        if (StorePopup* store = StorePopup::openStore()) {
            tap(store->findChild<engine::Object>("Canvas/Root/MainPanel/CloseButton"));
            return _outcome;
        }
        goTo(Step::OPEN_LOCATION);
        return _outcome;
    }
    const std::string& sku = _options.buys[_buyIndex];
    const IAPContext* pack = IAPManager::findCatalogueEntry(std::string(IAPManager::BASE_SKU) + sku);
    if (pack == nullptr) return fail(fmt::format("--buy {}: the store has no such pack", sku));
    const bool piggy = sku == IAPContext::PIGGY_SKU;
    if (!pack->showInStore() && !piggy)
        return fail(fmt::format("--buy {}: the pack is not on the store page (it is bought elsewhere)", sku));

    if (_buyStarted >= 0) {
        if (_credits > _creditsAtBuyStart || _world.time().time - _buyStarted > kBuyPatienceSeconds) {
            ++_buyIndex;
            _buyStarted = -1;
            return _outcome;
        }
        // The sheet asks the player; with an automatic outcome it answers by itself.
        if (PaymentSheet* sheet = PaymentSheet::current(); sheet != nullptr && !sheet->answersByItself())
            tap(sheet->buyButton);
        // A failed or cancelled purchase ends without a credit once the overlay is gone.
        if (PaymentSheet::current() == nullptr && !Loading::showing() &&
            _world.time().time - _buyStarted > 1.0 && _credits == _creditsAtBuyStart) {
            ++_buyIndex;
            _buyStarted = -1;
        }
        return _outcome;
    }
    if (piggy) return stepBuyPiggy();

    StorePopup* store = StorePopup::openStore();
    if (store == nullptr || !store->showing()) {
        const bool powerups = pack->iaptype() == CurrencyContext::CurrencyType::POWERUPS;
        engine::Object* counter = powerups
                                      ? static_cast<engine::Object*>(findActive<PowerupDisplay>(_world))
                                      : static_cast<engine::Object*>(findActive<CoinDisplay>(_world));
        if (store == nullptr) tap(counter);
        return _outcome;
    }
    const bool powerupPage = pack->iaptype() == CurrencyContext::CurrencyType::POWERUPS;
    const StorePopup::DisplayPage wanted =
        powerupPage ? StorePopup::DisplayPage::POWERUPS : StorePopup::DisplayPage::COINS;
    if (store->currentPage() != wanted) {
        tap(powerupPage ? store->getPowerupsButton : store->getCoinsButton);
        return _outcome;
    }
    for (IAPDisplayItem* item : store->displayItems) {
        if (item == nullptr || item->iapContext() == nullptr || item->iapContext()->sku() != sku) continue;
        if (tap(item->_purchaseButton)) {
            _buyStarted = _world.time().time;
            _creditsAtBuyStart = _credits;
        }
        return _outcome;
    }
    return fail(fmt::format("--buy {}: no tile on the store page", sku));
}
