#pragma once

#include "store/IAnalytics.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// Keeps events on the device, one JSON object per line, for builds without the vendor services:
//     {"name":"LevelUp","parameters":{"level":"3"},"utc":"2026-12-23T06:44:18.123Z"}
// Conversion events carry "kind":"conversion" and purchases "kind":"purchase". A bare event has no
// "parameters". The file is only ever appended to; a write that fails is reported once and dropped,
// because analytics must never stop the game.
class LocalAnalytics : public IAnalytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // analytics.jsonl in the application's data directory.
    LocalAnalytics();
    explicit LocalAnalytics(std::filesystem::path file);
    ~LocalAnalytics() override;
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    const std::filesystem::path& file() const { return _file; }

    void Initialize(const AnalyticsContext& context) override;
    void LogEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void LogConversionEvent(const std::string& name,
                            const std::optional<AnalyticsParameters>& parameters) override;
    void LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;
    void HandleApplicationFocus(bool focus) override;

private:
    void append(const std::string& kind, const std::string& name,
                const std::optional<AnalyticsParameters>& parameters);
    bool open();
    void reportFailure(const std::string& what);

    std::filesystem::path _file;
    std::FILE* _stream = nullptr;
    bool _failureReported = false;
};
