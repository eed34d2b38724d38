#pragma once

#include <string>
#include <vector>

namespace engine {

// A product as the platform store reports it with a payment.
struct StoreProduct {
    // The store's product identifier.
    std::string id;
    // Unique per payment; empty for a product that was only listed.
    std::string transactionID;
    // The store's receipt text: {"Store": ..., "TransactionID": ..., "Payload": "<json text>"}, where the
    // payload is {"json": "<signed purchase data>", "signature": "<Base64>"}.
    std::string receipt;
    bool hasReceipt() const { return !receipt.empty(); }
};

enum class StoreInitializationFailure : int {
    PURCHASING_UNAVAILABLE = 0,
    NO_PRODUCTS_AVAILABLE = 1,
    APP_NOT_KNOWN = 2
};

enum class StorePurchaseFailure : int {
    PURCHASING_UNAVAILABLE = 0,
    EXISTING_PURCHASE_PENDING = 1,
    PRODUCT_UNAVAILABLE = 2,
    SIGNATURE_INVALID = 3,
    USER_CANCELLED = 4,
    PAYMENT_DECLINED = 5,
    DUPLICATE_TRANSACTION = 6,
    UNKNOWN = 7,
};

const char* toString(StoreInitializationFailure reason);
const char* toString(StorePurchaseFailure reason);

// What the buyer answers for a paid product: COMPLETE lets the store consume it; PENDING keeps it
// unconsumed (it is delivered again at the next start) until confirmPendingPurchase.
enum class PurchaseProcessingResult : int { COMPLETE = 0, PENDING = 1 };

class StoreController {
public:
    virtual ~StoreController() = default;
    // Starts a purchase; the outcome comes back through the listener.
    virtual void initiatePurchase(const std::string& productId) = 0;
    // Consumes a payment that ProcessPurchase answered PENDING for.
    virtual void confirmPendingPurchase(const StoreProduct& product) = 0;
    // Identifiers the store accepted at initialisation, in the order given.
    virtual std::vector<std::string> productIds() const = 0;
};

// Called on the game thread.
class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized(StoreController* controller) = 0;
    virtual void OnInitializeFailed(StoreInitializationFailure reason) = 0;
    // A paid product, just bought or left unconsumed by an earlier run.
    virtual PurchaseProcessingResult ProcessPurchase(const StoreProduct& product) = 0;
    virtual void OnPurchaseFailed(const StoreProduct& product, StorePurchaseFailure reason) = 0;
};

// The platform's purchasing layer.
class Store {
public:
    virtual ~Store() = default;
    // Registers consumable products; answers OnInitialized or OnInitializeFailed later, then delivers
    // every unconsumed payment through ProcessPurchase. The listener must outlive the store's use of it.
    virtual void initialize(StoreListener* listener,
                            const std::vector<std::string>& consumableProductIds) = 0;

    // The store of this run; nullptr when none is installed (nothing can be bought). Non-owning.
    static Store* instance();
    static void setInstance(Store* store);
};

}  // namespace engine
