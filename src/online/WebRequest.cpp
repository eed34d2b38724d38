/*
 * Hands an already built request to the HTTP client and lets its holder stop it by id. The client
 * is looked up at sending time and remembered, because an id means something only to the client
 * that issued it.
 */
#include "online/WebRequest.h"

#include "online/VelmoraWebServices.h"

#include <utility>

WebRequest::WebRequest(engine::HttpRequest request, engine::HttpCallback onComplete)
    : _request(std::move(request)), _onComplete(std::move(onComplete)), _valid(true) {}

// The source is left as an empty handle: its send() returns 0 and its abort() does nothing.
WebRequest::WebRequest(WebRequest&& other) noexcept
    : _request(std::move(other._request)),
      _onComplete(std::move(other._onComplete)),
      _client(std::exchange(other._client, nullptr)),
      _id(std::exchange(other._id, 0)),
      _valid(std::exchange(other._valid, false)) {}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        _request = std::move(other._request);
        _onComplete = std::move(other._onComplete);
        _client = std::exchange(other._client, nullptr);
        _id = std::exchange(other._id, 0);
        _valid = std::exchange(other._valid, false);
    }
    return *this;
}

engine::RequestId WebRequest::send() {
    if (!_valid || _id != 0) return _id;
    _client = &VelmoraWebServices::instance()->httpClient();
    // The callback is given away here, so a later send() has to stop at the id check above.
    _id = _client->send(_request, std::move(_onComplete));
    _onComplete = nullptr;
    return _id;
}

void WebRequest::abort() {
    if (_client == nullptr || _id == 0) return;
    // A client that has been replaced since may be gone; its requests are no longer ours to stop.
    if (VelmoraWebServices::instance()->installedHttpClient() != _client) return;
    _client->abort(_id);
}
