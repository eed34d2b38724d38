/*
 * Answers HTTP requests from scripts instead of the network. HttpClient::send() reaches
 * startTransfer(), which records the request, looks for an answer and then delivers it, holds it
 * or leaves the request pending. Answers leave through deliver(), which settles the record and
 * calls HttpClient::complete(), so the base class still decides what reaches the callback. One
 * mutex guards the scripts, held answers and records, and it is released before a handler runs or
 * a result is passed on.
 */
#include "engine/platform/FakeHttpClient.h"

#include "engine/Log.h"

#include <algorithm>

namespace engine {

FakeHttpClient::FakeHttpClient(Dispatcher postToGameThread) : HttpClient(std::move(postToGameThread)) {}

// Closes delivery while this class's members still exist; the base destructor would do so only
// after they are gone.
FakeHttpClient::~FakeHttpClient() { closeDelivery(); }

void FakeHttpClient::enqueueResponse(std::string method, std::string url, HttpResponse response) {
    std::lock_guard lock(_mutex);
    // Responses for one key are used in the order they were added, each of them once.
    _queued[Key{std::move(method), std::move(url)}].push_back(std::move(response));
}

void FakeHttpClient::setResponse(std::string method, std::string url, HttpResponse response) {
    std::lock_guard lock(_mutex);
    // Replaces an earlier standing response for the key; unlike a queued one, it is not used up.
    _standing[Key{std::move(method), std::move(url)}] = std::move(response);
}

// Affects scripts only: answers already held and the hold switch stay as they are.
void FakeHttpClient::clearResponses() {
    std::lock_guard lock(_mutex);
    _queued.clear();
    _standing.clear();
    _handler = nullptr;
}

void FakeHttpClient::setHandler(Handler handler) {
    std::lock_guard lock(_mutex);
    _handler = std::move(handler);
}

// Consulted once startTransfer() has an answer. Turning it off does not deliver what is already
// held.
void FakeHttpClient::setHoldResponses(bool hold) {
    std::lock_guard lock(_mutex);
    _holdResponses = hold;
}

bool FakeHttpClient::release(RequestId id) {
    HttpResponse response;
    {
        std::lock_guard lock(_mutex);
        auto it = _held.find(id);
        if (it == _held.end()) return false;
        // Taken out under the lock so two callers cannot release the same answer; deliver() locks
        // the mutex again, so it has to be called after this block.
        response = std::move(it->second);
        _held.erase(it);
    }
    deliver(id, std::move(response));
    return true;
}

void FakeHttpClient::releaseAll() {
    std::vector<RequestId> ids;
    {
        std::lock_guard lock(_mutex);
        // The ids are copied first because release() locks this mutex and erases from the map. Map
        // order makes them ascending.
        for (const auto& entry : _held) ids.push_back(entry.first);
    }
    for (RequestId id : ids) release(id);
}

bool FakeHttpClient::respond(RequestId id, HttpResponse response) {
    {
        std::lock_guard lock(_mutex);
        SentRequest* sent = find(id);
        if (!sent || !sent->pending) return false;
        // Drops the scripted answer, so a later release() finds nothing for this id.
        _held.erase(id);
    }
    deliver(id, std::move(response));
    return true;
}

std::vector<FakeHttpClient::SentRequest> FakeHttpClient::requests() const {
    std::lock_guard lock(_mutex);
    return _sent;
}

std::optional<FakeHttpClient::SentRequest> FakeHttpClient::lastRequest() const {
    std::lock_guard lock(_mutex);
    if (_sent.empty()) return std::nullopt;
    return _sent.back();
}

std::vector<RequestId> FakeHttpClient::pendingIds() const {
    std::lock_guard lock(_mutex);
    std::vector<RequestId> ids;
    for (const SentRequest& sent : _sent) {
        if (sent.pending) ids.push_back(sent.id);
    }
    return ids;
}

// Counts the records still kept, so clearRequests() can lower it.
std::size_t FakeHttpClient::sentCount() const {
    std::lock_guard lock(_mutex);
    return _sent.size();
}

void FakeHttpClient::clearRequests() {
    std::lock_guard lock(_mutex);
    std::erase_if(_sent, [](const SentRequest& sent) { return !sent.pending; });
}

HttpResponse FakeHttpClient::finished(int statusCode, std::string body, HttpHeaders headers) {
    HttpResponse response;
    response.state = HttpState::FINISHED;
    response.statusCode = statusCode;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

HttpResponse FakeHttpClient::failed(std::string error) {
    HttpResponse response;
    response.state = HttpState::ERROR;
    response.error = std::move(error);
    return response;
}

HttpResponse FakeHttpClient::timedOut() {
    HttpResponse response;
    response.state = HttpState::TIMED_OUT;
    response.error = "timed out";
    return response;
}

void FakeHttpClient::startTransfer(RequestId id, HttpRequest request) {
    Handler handler;
    std::optional<HttpResponse> answer;
    {
        std::lock_guard lock(_mutex);
        // Recorded before an answer is sought, so a handler that calls lastRequest() can already
        // see this request.
        _sent.push_back(SentRequest{id, request, true, false});
        answer = answerFor(request);
        if (!answer) handler = _handler;
    }
    // Outside the lock: a handler may inspect the fake.
    if (!answer && handler) answer = handler(request);
    if (!answer) {
        Log::debug("fake http: {} {} left pending", request.method, request.url);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        if (_holdResponses) {
            SentRequest* sent = find(id);
            // The request may have been aborted while the handler ran unlocked; an answer for a
            // settled request is not kept.
            if (sent && sent->pending) _held[id] = std::move(*answer);
            return;
        }
    }
    deliver(id, std::move(*answer));
}

void FakeHttpClient::cancelTransfer(RequestId id) {
    std::lock_guard lock(_mutex);
    _held.erase(id);
    // The record stays, marked aborted, so a test can check it. The ABORTED completion itself is
    // posted by HttpClient::abort().
    if (SentRequest* sent = find(id)) {
        sent->pending = false;
        sent->aborted = true;
    }
}

// The caller must hold _mutex. Each pass tries the exact method before the empty one, but the
// queues come first: a queued response for any method beats a standing one for the exact method.
std::optional<HttpResponse> FakeHttpClient::answerFor(const HttpRequest& request) {
    for (const Key& key : {Key{request.method, request.url}, Key{std::string(), request.url}}) {
        auto queued = _queued.find(key);
        if (queued != _queued.end() && !queued->second.empty()) {
            HttpResponse response = std::move(queued->second.front());
            queued->second.pop_front();
            return response;
        }
    }
    for (const Key& key : {Key{request.method, request.url}, Key{std::string(), request.url}}) {
        auto standing = _standing.find(key);
        if (standing != _standing.end()) return standing->second;
    }
    return std::nullopt;
}

// The caller must hold _mutex; the pointer goes into _sent and may dangle once that vector
// changes.
FakeHttpClient::SentRequest* FakeHttpClient::find(RequestId id) {
    auto it =
        std::find_if(_sent.begin(), _sent.end(), [id](const SentRequest& sent) { return sent.id == id; });
    return it == _sent.end() ? nullptr : &*it;
}

void FakeHttpClient::deliver(RequestId id, HttpResponse response) {
    {
        std::lock_guard lock(_mutex);
        SentRequest* sent = find(id);
        if (!sent || !sent->pending) return;
        // Cleared under the lock, so when release() and respond() race for one id, only the first
        // result goes on.
        sent->pending = false;
    }
    // A script that leaves the state at its default counts as a finished response.
    if (response.state == HttpState::NONE) response.state = HttpState::FINISHED;
    // Called unlocked, since a dispatcher that runs tasks at once would let the callback re-enter
    // this object.
    HttpClient::complete(id, std::move(response));
}

}  // namespace engine
