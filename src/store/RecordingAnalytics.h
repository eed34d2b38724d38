#pragma once

#include "store/IAnalytics.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Remembers every call, for tests.
class RecordingAnalytics : public IAnalytics {
public:
    enum class Kind : int { EVENT = 0, CONVERSION = 1, PURCHASE = 2, USER_PROPERTY = 3, FOCUS = 4 };

    struct Entry {
        Kind kind = Kind::EVENT;
        std::string name;
        // Absent for a bare event.
        std::optional<AnalyticsParameters> parameters;
        const IAPContext* iapContext = nullptr;
        const engine::StoreProduct* product = nullptr;
        std::string property;
        bool focus = false;

        // The parameter's value, or "" when it is missing.
        std::string parameter(const std::string& key) const;
    };

    void Initialize(const AnalyticsContext&) override { ++initializeCount; }
    void LogEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void LogConversionEvent(const std::string& name,
                            const std::optional<AnalyticsParameters>& parameters) override;
    void LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;
    void HandleApplicationFocus(bool focus) override;

    // Names of the events (Kind::EVENT) in the order they were logged.
    std::vector<std::string> eventNames() const;
    std::size_t count(const std::string& eventName) const;
    // The last event of that name, or null.
    const Entry* last(const std::string& eventName) const;
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
    int initializeCount = 0;
};
