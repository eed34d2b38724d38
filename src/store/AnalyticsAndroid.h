#pragma once

#include "store/IAnalytics.h"

#include <optional>
#include <string>

// The analytics back end of the phone build: named events go to the platform's analytics service,
// conversions to the attribution service, and every purchase to the attribution service for receipt
// validation and revenue. Uses whatever services are installed (engine::AnalyticsService /
// AttributionService); with none, calls are dropped.
class AnalyticsAndroid : public IAnalytics {
public:
    // The store's public key for receipt validation (a setting, Base64).
    explicit AnalyticsAndroid(std::string storePublicKey = {});

    void Initialize(const AnalyticsContext& context) override;
    void LogEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void LogConversionEvent(const std::string& name,
                            const std::optional<AnalyticsParameters>& parameters) override;
    void LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;
    void HandleApplicationFocus(bool focus) override;

    // A push token for uninstall measurement.
    static void setUninstallToken(const std::string& token);

private:
    std::string _storePublicKey;
};
