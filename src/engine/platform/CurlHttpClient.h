#pragma once

#include "engine/platform/HttpClient.h"

#include <memory>

namespace engine {

// libcurl's multi interface driven by one worker thread. The worker only talks to curl and posts
// results; every callback runs on the game thread through the dispatcher.
class CurlHttpClient : public HttpClient {
public:
    // maxHostConnections caps simultaneous connections to one host; further requests wait for a free one.
    explicit CurlHttpClient(Dispatcher postToGameThread, int maxHostConnections = 4);
    // Stops every transfer and joins the worker; undelivered completions are dropped (see HttpClient).
    ~CurlHttpClient() override;

    int maxHostConnections() const { return _maxHostConnections; }

protected:
    void startTransfer(RequestId id, HttpRequest request) override;
    void cancelTransfer(RequestId id) override;

private:
    struct Worker;

    int _maxHostConnections;
    std::unique_ptr<Worker> _worker;
};

}  // namespace engine
