/*
 * Checks requests, tracks them until their completion runs and brings results to the game thread,
 * while subclasses do the transfer. send() registers the callback before anything starts; the
 * transport reports through complete(), which posts a task, and Delivery::deliver() removes the
 * entry and calls back. The Delivery state is shared with the posted tasks, so a task that runs
 * after the client is gone finds it closed. Its mutex is not held while callbacks or transports
 * run.
 */
#include "engine/platform/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values other than EOF, which
               // a plain char can hold.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isTokenChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A line break in a header value would let the caller's text start a header of its own.
bool isSafeHeaderValue(std::string_view value) {
    // The explicit length 3 keeps the NUL in the search set; a plain C string would end before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Returns the first problem found, or an empty string when the request may go out.
std::string validate(const HttpRequest& request) {
    if (!HttpClient::isAllowedUrl(request.url)) return "only http and https URLs are allowed";
    if (!isToken(request.method)) return "invalid HTTP method";
    for (const HttpHeader& h : request.headers) {
        if (!isToken(h.name)) return "invalid header name";
        if (!isSafeHeaderValue(h.value)) return "header value contains a line break";
    }
    return {};
}

}  // namespace

const char* toString(HttpState state) {
    switch (state) {
        case HttpState::NONE: return "NONE";
        case HttpState::FINISHED: return "FINISHED";
        case HttpState::ERROR: return "ERROR";
        case HttpState::TIMED_OUT: return "TIMED_OUT";
        case HttpState::ABORTED: return "ABORTED";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "NONE";
}

std::string HttpResponse::header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        if (equalsIgnoreCase(h.name, name)) return h.value;
    }
    return {};
}

struct HttpClient::Delivery {
    struct Entry {
        HttpCallback callback;
        // Set by abort(): from then on only the ABORTED completion may run.
        bool aborted = false;
    };

    std::mutex mutex;
    bool closed = false;
    // An entry stays until deliver() takes it, so a result that is posted but has not run still
    // counts as pending.
    std::unordered_map<RequestId, Entry> pending;

    // Runs on the game thread.
    void deliver(RequestId id, const HttpResponse& response) {
        HttpCallback callback;
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            auto it = pending.find(id);
            if (it == pending.end()) return;
            // A finished result and an ABORTED one can both be queued for the same id. If abort()
            // came in between, the finished one is dropped here and the entry waits for the
            // ABORTED one.
            if (it->second.aborted != (response.state == HttpState::ABORTED)) return;
            callback = std::move(it->second.callback);
            // Erased before the callback runs, so the callback sees its own request as settled and
            // a second queued result finds no entry.
            pending.erase(it);
        }
        if (callback) callback(response);
    }
};

HttpClient::HttpClient(Dispatcher postToGameThread)
    : _postToGameThread(std::move(postToGameThread)), _delivery(std::make_shared<Delivery>()) {
    if (!_postToGameThread) throw std::invalid_argument("HttpClient needs a game-thread dispatcher");
}

HttpClient::~HttpClient() { closeDelivery(); }

bool HttpClient::isAllowedUrl(std::string_view url) {
    std::size_t schemeLength = 0;
    if (startsWithIgnoreCase(url, "http://")) {
        schemeLength = 7;
    } else if (startsWithIgnoreCase(url, "https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (url.size() == schemeLength) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes above 0x7f could be negative and be rejected as control
        // characters.
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

RequestId HttpClient::send(HttpRequest request, HttpCallback onComplete) {
    // The atomic increment keeps ids distinct when several threads send at once.
    RequestId id = _nextId.fetch_add(1);
    {
        std::lock_guard lock(_delivery->mutex);
        // Must come before the transfer: complete() ignores ids it cannot find, so a transport
        // that answers inside startTransfer() would lose its result.
        _delivery->pending.emplace(id, Delivery::Entry{std::move(onComplete), false});
    }
    std::string problem = validate(request);
    if (!problem.empty()) {
        HttpResponse refused;
        refused.state = HttpState::ERROR;
        refused.error = std::move(problem);
        // A refusal takes the same route as any result, so the callback arrives through the
        // dispatcher.
        complete(id, std::move(refused));
        return id;
    }
    startTransfer(id, std::move(request));
    return id;
}

void HttpClient::abort(RequestId id) {
    {
        std::lock_guard lock(_delivery->mutex);
        if (_delivery->closed) return;
        auto it = _delivery->pending.find(id);
        if (it == _delivery->pending.end() || it->second.aborted) return;
        // Set before the transport is told to stop, so a result it reports in the meantime is
        // already turned away by complete() or deliver().
        it->second.aborted = true;
    }
    HttpResponse aborted;
    aborted.state = HttpState::ABORTED;
    post(id, std::move(aborted));
    cancelTransfer(id);
}

void HttpClient::abortAll() {
    std::vector<RequestId> ids;
    {
        std::lock_guard lock(_delivery->mutex);
        for (const auto& [id, entry] : _delivery->pending) {
            if (!entry.aborted) ids.push_back(id);
        }
    }
    // The hash map has no useful order; sorting by id aborts requests in the order their ids were
    // given out.
    std::sort(ids.begin(), ids.end());
    // abort() takes the same mutex, hence the copied ids; one that settled since then is ignored.
    for (RequestId id : ids) abort(id);
}

std::size_t HttpClient::pendingCount() const {
    std::lock_guard lock(_delivery->mutex);
    return _delivery->pending.size();
}

bool HttpClient::isPending(RequestId id) const {
    std::lock_guard lock(_delivery->mutex);
    return _delivery->pending.count(id) != 0;
}

void HttpClient::complete(RequestId id, HttpResponse response) {
    if (response.state == HttpState::ABORTED) {
        // Only abort() settles a request as ABORTED; a transport reporting it means the same thing.
        abort(id);
        return;
    }
    {
        std::lock_guard lock(_delivery->mutex);
        if (_delivery->closed) return;
        auto it = _delivery->pending.find(id);
        // An early filter only. An abort can still arrive after this check, so deliver() tests
        // again on the game thread.
        if (it == _delivery->pending.end() || it->second.aborted) return;
    }
    post(id, std::move(response));
}

// May run twice, from a subclass destructor and then from the base one; repeating it does no harm.
void HttpClient::closeDelivery() {
    std::unordered_map<RequestId, Delivery::Entry> dropped;
    {
        std::lock_guard lock(_delivery->mutex);
        _delivery->closed = true;
        dropped.swap(_delivery->pending);
    }
    // The callbacks are destroyed here, outside the lock, in case their captures do work on destruction.
}

void HttpClient::post(RequestId id, HttpResponse response) {
    // Captures the shared state and not the client itself, because the task may run after the
    // client has been destroyed.
    _postToGameThread([delivery = _delivery, id, response = std::move(response)]() {
        delivery->deliver(id, response);
    });
}

}  // namespace engine
