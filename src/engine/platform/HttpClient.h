#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class HttpState : int { NONE = 0, FINISHED, ERROR, TIMED_OUT, ABORTED };

const char* toString(HttpState state);

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

using HttpHeaders = std::vector<HttpHeader>;

struct HttpRequest {
    // Any HTTP token ("GET", "PUT", "POST", "DELETE", "PATCH", "HEAD", ...), sent as written.
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // Empty means a direct connection; proxy settings in the environment are deliberately not picked up
    // so a request behaves the same on every machine.
    std::string proxy;
    double connectTimeoutSeconds = 10.0;
    // Whole request, connection included. Zero or less means no limit.
    double timeoutSeconds = 30.0;
    bool followRedirects = false;
};

struct HttpResponse {
    HttpState state = HttpState::NONE;
    // Zero when no response arrived. Kept for TIMED_OUT/ERROR when the server had answered before the
    // transfer broke, which helps diagnose; the body is only ever complete for FINISHED.
    int statusCode = 0;
    HttpHeaders headers;
    std::string body;
    std::string error;

    // First header of that name, compared case-insensitively; empty when absent.
    std::string header(std::string_view name) const;
    bool isSuccess() const { return state == HttpState::FINISHED && statusCode >= 200 && statusCode < 300; }
};

using RequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;

// Sends requests and hands every result to the game thread.
//
// Each request sent completes exactly once, always through the dispatcher given at construction, never
// inside send() or abort(). abort() of a request whose completion has not run yet turns it into
// ABORTED, even when the transfer had already finished on the network.
//
// Destroying the client drops every completion that has not run yet, including ones already queued on
// the dispatcher: callbacks usually capture the client's owner, which is going away too. Call
// abortAll() first when the owner wants ABORTED callbacks. The dispatcher must outlive the client.
class HttpClient {
public:
    using Dispatcher = std::function<void(std::function<void()>)>;

    explicit HttpClient(Dispatcher postToGameThread);
    virtual ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A URL other than http/https, a malformed method or a header with line breaks completes as ERROR
    // without anything going out.
    RequestId send(HttpRequest request, HttpCallback onComplete);
    // No effect once the completion has run, or for an unknown id.
    void abort(RequestId id);
    void abortAll();
    // Requests whose completion has not run yet.
    std::size_t pendingCount() const;
    bool isPending(RequestId id) const;

    static bool isAllowedUrl(std::string_view url);

protected:
    virtual void startTransfer(RequestId id, HttpRequest request) = 0;
    // The completion is already settled as ABORTED; the transport only has to stop the work.
    virtual void cancelTransfer(RequestId id) = 0;

    // Any thread. Posts the result to the game thread; ignored once the request is settled.
    void complete(RequestId id, HttpResponse response);
    // Implementations call this first in their destructor so nothing is delivered during teardown.
    void closeDelivery();

private:
    struct Delivery;

    void post(RequestId id, HttpResponse response);

    Dispatcher _postToGameThread;
    std::shared_ptr<Delivery> _delivery;
    std::atomic<RequestId> _nextId{1};
};

}  // namespace engine
