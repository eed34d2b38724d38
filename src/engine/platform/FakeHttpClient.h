#pragma once

#include "engine/platform/HttpClient.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Scripted HttpClient for tests. Nothing touches the network; completions still go through the dispatcher.
//
// A request is answered by, in order: the next one-shot response queued for its method and URL, the
// standing response for them, then the handler. A request nothing answers stays pending until the test
// calls respond() (or aborts it). With holdResponses on, answered requests wait too, until release().
// An empty method in a script matches any method.
class FakeHttpClient : public HttpClient {
public:
    using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

    struct SentRequest {
        RequestId id = 0;
        HttpRequest request;
        // Until the completion is handed to the dispatcher (or the request is aborted).
        bool pending = true;
        bool aborted = false;
    };

    explicit FakeHttpClient(Dispatcher postToGameThread);
    ~FakeHttpClient() override;

    void enqueueResponse(std::string method, std::string url, HttpResponse response);
    void setResponse(std::string method, std::string url, HttpResponse response);
    void clearResponses();
    void setHandler(Handler handler);

    void setHoldResponses(bool hold);
    // Delivers the held scripted answer. False when nothing is held for that id.
    bool release(RequestId id);
    void releaseAll();
    // Answers a pending request by hand, whether or not a scripted answer is held for it.
    bool respond(RequestId id, HttpResponse response);

    std::vector<SentRequest> requests() const;
    std::optional<SentRequest> lastRequest() const;
    std::vector<RequestId> pendingIds() const;
    std::size_t sentCount() const;
    // Forgets settled requests; pending ones stay so they can still be answered.
    void clearRequests();

    static HttpResponse finished(int statusCode, std::string body = {}, HttpHeaders headers = {});
    static HttpResponse failed(std::string error);
    static HttpResponse timedOut();

protected:
    void startTransfer(RequestId id, HttpRequest request) override;
    void cancelTransfer(RequestId id) override;

private:
    using Key = std::pair<std::string, std::string>;

    std::optional<HttpResponse> answerFor(const HttpRequest& request);
    SentRequest* find(RequestId id);
    void deliver(RequestId id, HttpResponse response);

    mutable std::mutex _mutex;
    std::map<Key, std::deque<HttpResponse>> _queued;
    std::map<Key, HttpResponse> _standing;
    Handler _handler;
    bool _holdResponses = false;
    std::map<RequestId, HttpResponse> _held;
    std::vector<SentRequest> _sent;
};

}  // namespace engine
