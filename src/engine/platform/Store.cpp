/*
 * Keeps the single pointer to the installed store and maps both failure enums to constant text.
 */
#include "engine/platform/Store.h"

namespace engine {

namespace {
// Plain pointer with no locking or ownership: whoever installs a store must call
// setInstance(nullptr) before destroying it, or instance() would return a dangling pointer.
Store* currentStore = nullptr;
}  // namespace

Store* Store::instance() {
    return currentStore;
}

void Store::setInstance(Store* store) {
    currentStore = store;
}

const char* toString(StoreInitializationFailure reason) {
    switch (reason) {
        case StoreInitializationFailure::PURCHASING_UNAVAILABLE: return "PURCHASING_UNAVAILABLE";
        case StoreInitializationFailure::NO_PRODUCTS_AVAILABLE: return "NO_PRODUCTS_AVAILABLE";
        case StoreInitializationFailure::APP_NOT_KNOWN: return "APP_NOT_KNOWN";
    }
    // Reached only for a value outside the enum; leaving out a default label lets compilers warn
    // when a new enumerator has no case.
    return "UNKNOWN";
}

const char* toString(StorePurchaseFailure reason) {
    switch (reason) {
        case StorePurchaseFailure::PURCHASING_UNAVAILABLE: return "PURCHASING_UNAVAILABLE";
        case StorePurchaseFailure::EXISTING_PURCHASE_PENDING: return "EXISTING_PURCHASE_PENDING";
        case StorePurchaseFailure::PRODUCT_UNAVAILABLE: return "PRODUCT_UNAVAILABLE";
        case StorePurchaseFailure::SIGNATURE_INVALID: return "SIGNATURE_INVALID";
        case StorePurchaseFailure::USER_CANCELLED: return "USER_CANCELLED";
        case StorePurchaseFailure::PAYMENT_DECLINED: return "PAYMENT_DECLINED";
        case StorePurchaseFailure::DUPLICATE_TRANSACTION: return "DUPLICATE_TRANSACTION";
        case StorePurchaseFailure::UNKNOWN: return "UNKNOWN";
    }
    // Same text as enumerator 7, so the two can't be told apart.
    return "UNKNOWN";
}

}  // namespace engine
