/*
 * Turns curl's asynchronous client into one blocking HTTP exchange. send() starts a request whose
 * completion is posted to a local queue, and the calling thread runs queued completions until one
 * of them sets done. The reply and the flag are therefore written on the calling thread and need
 * no lock; only the queue is shared between threads.
 */
#include "AdminConnection.h"

#include "engine/platform/CurlHttpClient.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace {

// The client's completions arrive here from curl's worker; the main thread runs them while it waits.
class CompletionQueue {
public:
    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(fn));
        }
        _ready.notify_one();
    }

    void runUntil(const bool& done) {
        while (!done) {
            std::function<void()> fn;
            {
                std::unique_lock lock(_mutex);
                // The predicate covers spurious wakeups and a completion posted before the wait
                // began.
                _ready.wait(lock, [&] { return !_queue.empty(); });
                fn = std::move(_queue.front());
                _queue.pop_front();
            }
            // Runs with the mutex released, so a completion may itself post without deadlocking.
            fn();
        }
    }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::function<void()>> _queue;
};

}  // namespace

AdminConnection::AdminConnection(std::string serverUrl, std::string token, double timeoutSeconds)
    : _serverUrl(std::move(serverUrl)), _token(std::move(token)), _timeoutSeconds(timeoutSeconds) {
    while (!_serverUrl.empty() && _serverUrl.back() == '/') _serverUrl.pop_back();
}

AdminConnection::Reply AdminConnection::send(const std::string& method, const std::string& path,
                                             const std::string& body) {
    CompletionQueue queue;
    Reply reply;
    bool done = false;
    {
        // The client's callbacks refer to queue, reply and done, so those are declared outside
        // this block and outlive the client.
        engine::CurlHttpClient client([&queue](std::function<void()> fn) { queue.post(std::move(fn)); }, 1);
        engine::HttpRequest request;
        request.method = method;
        request.url = _serverUrl + path;
        request.headers.push_back({"Authorization", "Bearer " + _token});
        request.headers.push_back({"Accept", "application/json"});
        if (!body.empty()) request.headers.push_back({"Content-Type", "application/json"});
        request.body = body;
        request.connectTimeoutSeconds = 10.0;
        request.timeoutSeconds = _timeoutSeconds;
        client.send(std::move(request), [&](const engine::HttpResponse& response) {
            // An error status such as 500 still counts as reached; only a request that did not
            // finish does not.
            reply.reached = response.state == engine::HttpState::FINISHED;
            reply.status = response.statusCode;
            reply.body = response.body;
            done = true;
        });
        queue.runUntil(done);
    }
    return reply;
}

