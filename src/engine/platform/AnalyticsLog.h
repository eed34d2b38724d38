#pragma once

#include "engine/platform/AnalyticsService.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The desktop's analytics and attribution services: everything they would be sent is appended to one
// file, analytics.jsonl in the data folder, one JSON object per line:
//     {"name":"LevelUp","parameters":{"level":"3"},"utc":"2026-12-23T06:44:18.123Z"}
// Conversions carry "kind":"conversion"; purchases "kind":"purchase" with "sku", "order", "price",
// "currency" and "validation" (valid, invalid, no-key, bad-key). Credentials are never written, only
// whether the service was configured. The file is only appended to; a failed write is reported once
// and dropped, because analytics must never stop the game.
class AnalyticsLog final : public AnalyticsService, public AttributionService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    explicit AnalyticsLog(std::filesystem::path file);
    ~AnalyticsLog() override;
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    const std::filesystem::path& file() const { return _file; }

    // AnalyticsService
    void customEvent(const std::string& name, const std::optional<AnalyticsService::Values>& values) override;
    // AttributionService
    void setAppId(const std::string& appId) override;
    void start(const std::string& devKey) override;
    void inAppEvent(const std::string& name,
                    const std::optional<AttributionService::Values>& values) override;
    bool validateAndLogPurchase(const PurchaseValidation& purchase) override;
    void setUninstallToken(const std::string& token) override;

    // RSA over SHA-1 with a Base64 DER public key, the platform store's scheme: "valid", "invalid",
    // "no-key" (nothing to check with) or "bad-key" (the key does not read).
    static std::string verifySignature(const std::string& publicKeyBase64, const std::string& data,
                                       const std::string& signatureBase64);

private:
    void append(const std::string& text);
    bool open();
    void reportFailure(const std::string& what);

    std::filesystem::path _file;
    std::FILE* _stream = nullptr;
    bool _failureReported = false;
    bool _appIdSet = false;
};

}  // namespace engine
