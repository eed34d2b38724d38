#pragma once

#include "engine/platform/HttpClient.h"

// One game-server request as VelmoraWebServices built it: the HTTP request with its headers and body
// and the reply handling that ends in the caller's callbacks. Operations send it at once and hand it
// back so the caller can abort it; getData can leave the sending to the caller. An empty handle
// stands for a request that was never built (nothing is sent and no callback runs).
class WebRequest {
public:
    WebRequest() = default;
    WebRequest(engine::HttpRequest request, engine::HttpCallback onComplete);
    WebRequest(WebRequest&& other) noexcept;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    bool valid() const { return _valid; }
    bool sent() const { return _id != 0; }
    // 0 until sent.
    engine::RequestId id() const { return _id; }
    const engine::HttpRequest& request() const { return _request; }

    // Sends through the game-server client's HTTP client. Only the first call sends; it and every later
    // call return the request's id (0 for an empty handle).
    engine::RequestId send();
    // Stops a sent request; neither of its callbacks runs.
    void abort();

private:
    engine::HttpRequest _request;
    engine::HttpCallback _onComplete;
    engine::HttpClient* _client = nullptr;
    engine::RequestId _id = 0;
    bool _valid = false;
};
