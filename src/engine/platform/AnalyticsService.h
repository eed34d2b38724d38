#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {

// The analytics service for custom events.
class AnalyticsService {
public:
    using Values = std::map<std::string, std::string>;
    virtual ~AnalyticsService() = default;
    // No values means the bare event.
    virtual void customEvent(const std::string& name, const std::optional<Values>& values) = 0;

    static AnalyticsService* instance();
    static void setInstance(AnalyticsService* service);
};

// What the attribution service is asked to check about one purchase.
struct PurchaseValidation {
    // The store's public key for the app, Base64 text as the store issues it.
    std::string publicKey;
    // The signed purchase data and the store's signature over it.
    std::string purchaseData;
    std::string signature;
    // Decimal text in the device's number format.
    std::string price;
    std::string currency;
    // Set by the caller so the service can name what it checked.
    std::string sku;
    std::string orderId;
};

// The install-attribution service: conversions, purchase validation and revenue, uninstall measurement.
class AttributionService {
public:
    using Values = std::map<std::string, std::string>;
    virtual ~AttributionService() = default;
    virtual void setAppId(const std::string& appId) = 0;
    virtual void start(const std::string& devKey) = 0;
    virtual void inAppEvent(const std::string& name, const std::optional<Values>& values) = 0;
    // The result comes back in the service's own time; failures never reach the player. Returns false
    // when the request could not even be made (the caller logs it).
    virtual bool validateAndLogPurchase(const PurchaseValidation& purchase) = 0;
    virtual void setUninstallToken(const std::string& token) = 0;

    static AttributionService* instance();
    static void setInstance(AttributionService* service);
};

}  // namespace engine
