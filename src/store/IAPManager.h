#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "engine/platform/Store.h"
#include "store/IAPContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Preferences;
}
namespace wire {
struct PurchaseContext;
}

// The store's purchase manager: registers the catalogue with the platform store, runs one purchase
// at a time behind the loading overlay, credits what the store reports paid and records it on the
// server and in analytics. A payment left over from an earlier run is credited as a restored
// purchase once the player has logged in.
//
// Every credit is one device transaction: the profile, the order's entry in the ledger (so the same
// payment delivered again is consumed, never paid twice) and its server record in the outbox (resent
// until the server acknowledges it). Callers of initiatePurchase get at most one of their two
// callbacks; a payment that arrives with no caller waiting (a time-out, a restart) is credited with
// the "Purchase Restored!" message instead.
class IAPManager : public engine::StoreListener {
public:
    using OnPurchaseSuccess = std::function<void(const IAPContext& context)>;
    using OnPurchaseFail = std::function<void(const IAPContext& context)>;

    // Put before every _sku to form the store's product id.
    static constexpr const char* BASE_SKU = "";
    static constexpr float PURCHASE_TIMEOUT_SECONDS = 20.0f;
    static constexpr float REINIT_TIMEOUT_SECONDS = 10.0f;
    static constexpr float RESTORED_MESSAGE_DELAY_SECONDS = 1.1f;
    static constexpr float ANALYTICS_DELAY_SECONDS = 0.1f;
    static constexpr const char* PURCHASE_TIMER_NAME = "purchaseLoadTimeout";
    static constexpr const char* REINIT_TIMER_NAME = "reInitTimeout";

    // Preference keys. The ledger is a JSON array of the order numbers already credited, newest last.
    // Only the most recent kLedgerSize are kept: a store delivers again only payments it has not
    // consumed, and every start consumes them, so an order older than that never comes back; a short
    // list keeps each credit one small write. The outbox is a JSON array of the server purchase
    // records not yet acknowledged.
    static constexpr const char* LEDGER_KEY = "PurchaseLedger";
    static constexpr const char* OUTBOX_KEY = "PurchaseOutbox";
    static constexpr std::size_t kLedgerSize = 200;

    // A pack was credited: the entry, the store's product, the coins and powerups it added (the piggy
    // bank's tickets included) and whether no caller was waiting for it (a restored purchase).
    using OnPurchaseCredited = std::function<void(const IAPContext& context, const engine::StoreProduct& product,
                                                  int coins, int powerups, bool restored)>;
    // Static so that a listener can connect before the manager exists (credits of restored purchases
    // come during start-up).
    static inline engine::Event<const IAPContext&, const engine::StoreProduct&, int, int, bool> PurchaseCreditedEvent;

    // The manager of this run; null before create().
    static IAPManager* instance() { return _instance.get(); }
    // Creates the manager once and initialises the store; later calls keep the existing one.
    static void create();
    // Drops the manager (tests).
    static void resetInstance();

    IAPManager();
    ~IAPManager() override;
    IAPManager(const IAPManager&) = delete;
    IAPManager& operator=(const IAPManager&) = delete;

    // Present once the store is initialised.
    engine::StoreController* controller() const { return _controller; }
    bool isInitialized() const { return _controller != nullptr; }
    // The catalogue entry of the last purchase started; null before any.
    const IAPContext* currentIAPContext() const {
        return _currentIAPContext ? &*_currentIAPContext : nullptr;
    }

    // Registers the catalogue with the store; onInit runs once when that succeeds.
    void init(std::function<void()> onInit);
    // Starts buying a pack. Exactly one of the callbacks runs, unless the 20-second time-out (or the
    // store's 10-second re-initialisation time-out) shows the shop error first; then neither does.
    void initiatePurchase(const IAPContext& context, OnPurchaseSuccess onSuccess, OnPurchaseFail onFail);

    // engine::StoreListener
    void OnInitialized(engine::StoreController* controller) override;
    void OnInitializeFailed(engine::StoreInitializationFailure reason) override;
    engine::PurchaseProcessingResult ProcessPurchase(const engine::StoreProduct& product) override;
    void OnPurchaseFailed(const engine::StoreProduct& product, engine::StorePurchaseFailure reason) override;

    // The catalogue entry of a store product id; null when the catalogue has none.
    static const IAPContext* findCatalogueEntry(const std::string& productId);
    // "FTD" buckets.
    static std::string levelBucket(int level);
    static std::string daysFromStartBucket(std::optional<int> days);
    // The server record of a credit; the order number is the store's transaction id.
    static wire::PurchaseContext purchaseContextFor(const IAPContext& context,
                                                    const engine::StoreProduct& product);

    // Order numbers already credited, oldest first.
    static std::vector<std::string> ledger(engine::Preferences& preferences);
    // Sends every unacknowledged server record again (after login, and when one is added).
    void resendUnsentPurchases();
    // Server records not yet acknowledged.
    std::size_t unsentPurchases() const;
    // Payments waiting for the player to log in.
    std::size_t waitingForLogin() const { return _waitingForLogin.size(); }

    // The shop error message.
    static void showShopError();

private:
    // Credits a paid product; false when it was not credited (unknown product). Runs after login.
    bool OnPurchaseSucceeded(const engine::StoreProduct& product);
    void RecordPurchaseAnalytics(const IAPContext& context, const engine::StoreProduct& product);
    void creditRestoredAfterLogin();
    void sendRecord(const std::string& orderNumber);
    void scheduleResend();

    engine::StoreController* _controller = nullptr;
    std::optional<IAPContext> _currentIAPContext;
    OnPurchaseSuccess _onSuccess;
    OnPurchaseFail _onFail;
    std::function<void()> _onReInit;
    engine::TweenHandle _purchaseTimeout;
    engine::TweenHandle _reInitTimeout;
    // The product id of the purchase in progress, so a payment for another product is not mistaken
    // for the answer to it.
    std::string _pendingProductId;
    std::vector<engine::StoreProduct> _waitingForLogin;
    std::vector<std::string> _recordsInFlight;
    engine::TweenHandle _resendTimer;
    // Delayed callbacks check it, so a manager dropped meanwhile (tests) is not touched.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);

    static std::unique_ptr<IAPManager> _instance;
};
