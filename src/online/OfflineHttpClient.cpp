#include "online/OfflineHttpClient.h"

#include <utility>

OfflineHttpClient::OfflineHttpClient(Dispatcher postToGameThread) : HttpClient(std::move(postToGameThread)) {}

OfflineHttpClient::~OfflineHttpClient() {
    closeDelivery();
}

void OfflineHttpClient::startTransfer(engine::RequestId id, engine::HttpRequest /*request*/) {
    engine::HttpResponse response;
    response.state = engine::HttpState::ERROR;
    response.error = ERROR_TEXT;
    // Posted through the dispatcher, so the caller hears of it on the next frame, never inside send().
    complete(id, std::move(response));
}

void OfflineHttpClient::cancelTransfer(engine::RequestId /*id*/) {}
