#pragma once

#include "engine/platform/HttpClient.h"

// The HTTP client of a game started offline: nothing goes out, and every request fails the next frame
// as a transport error, so each caller takes its usual no-network path.
class OfflineHttpClient : public engine::HttpClient {
public:
    static constexpr const char* ERROR_TEXT = "offline";

    explicit OfflineHttpClient(Dispatcher postToGameThread);
    ~OfflineHttpClient() override;

protected:
    void startTransfer(engine::RequestId id, engine::HttpRequest request) override;
    void cancelTransfer(engine::RequestId id) override;
};
