#pragma once

#include <map>
#include <optional>
#include <string>

class AnalyticsContext;
class IAPContext;
namespace engine {
struct StoreProduct;
}

// Event parameters: text values; numbers in decimal, flags "True" or "False".
using AnalyticsParameters = std::map<std::string, std::string>;

// One analytics back end (the platform's analytics and attribution services, the local log, a test
// recorder). Called on the game thread only.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;

    virtual void Initialize(const AnalyticsContext& context) = 0;
    // No parameters means the bare event, not an empty map.
    virtual void LogEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) = 0;
    virtual void LogConversionEvent(const std::string& name,
                                    const std::optional<AnalyticsParameters>& parameters) = 0;
    // A purchase for receipt validation and revenue attribution; iapContext is the catalogue entry,
    // never null here (the manager drops purchases without one).
    virtual void LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& property) = 0;
    virtual void HandleApplicationFocus(bool focus) = 0;
};
