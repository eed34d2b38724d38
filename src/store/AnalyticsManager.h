#pragma once

#include "store/AnalyticsContext.h"
#include "store/IAnalytics.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The one front every part of the game reports player behaviour through. Forwards each call to the
// installed back ends; with none installed, calls are dropped.
//
//     AnalyticsManager::LogEvent("LevelUp", {{"level", std::to_string(level)},
//                                            {"purchaser", AnalyticsManager::flag(isPurchaser)}});
class AnalyticsManager {
public:
    static AnalyticsManager* instance();
    // Drops the manager and its back ends (tests).
    static void resetInstance();

    // Credentials handed to back ends installed from now on.
    void setContext(AnalyticsContext context) { _context = std::move(context); }
    const AnalyticsContext& context() const { return _context; }

    // Takes ownership, initialises the back end with the context and returns it.
    template <class T>
    T* install(std::unique_ptr<T> backend) {
        T* raw = backend.get();
        installBackend(std::move(backend));
        return raw;
    }
    // Uninstalls and destroys it; false when it was not installed.
    bool uninstall(const IAnalytics* backend);
    bool hasBackends() const { return !_backends.empty(); }

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const AnalyticsParameters& parameters);
    static void LogConversionEvent(const std::string& name);
    static void LogConversionEvent(const std::string& name, const AnalyticsParameters& parameters);
    // Purchases without a catalogue entry (a restored one no longer on sale) are dropped.
    static void LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product);
    static void SetUserProperty(const std::string& name, const std::string& property);
    // The application gained or lost focus.
    static void OnApplicationFocus(bool focus);

    // "True" / "False", the form dashboards expect for flags.
    static std::string flag(bool value) { return value ? "True" : "False"; }

private:
    void installBackend(std::unique_ptr<IAnalytics> backend);
    static void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters);
    static void logConversionEvent(const std::string& name,
                                   const std::optional<AnalyticsParameters>& parameters);

    static std::unique_ptr<AnalyticsManager> _instance;

    AnalyticsContext _context;
    std::vector<std::unique_ptr<IAnalytics>> _backends;
};
