/*
 * Runs one worker thread that first fetches a registration token, then long-polls for messages and
 * sends acknowledgements between polls. Results reach the game thread as posted closures, each
 * holding a weak reference to the service's lifetime marker. Callers and worker share the stop
 * flags, the pending acknowledgement and the poll position under one mutex, with a condition
 * variable to cut backoff waits short on stop. start() takes effect once per object: stop() leaves
 * _stopping set, so a later start() does nothing.
 */
#include "engine/platform/RelayPushService.h"

#include "engine/Json.h"
#include "engine/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace engine {

namespace {

// The relay's replies are small; anything larger is not one of them.
constexpr std::size_t kMaxReplyBytes = 256 * 1024;

// State of one request, shared with the two curl callbacks. It lives on request()'s stack, which
// is enough because curl_easy_perform blocks until the transfer is over.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    std::function<bool()> interrupt;
    bool interrupted = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit. Returning fewer bytes than
    // were offered makes libcurl abort the transfer.
    if (t->body.size() + bytes > kMaxReplyBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, bytes);
    return bytes;
}

// A nonzero return makes libcurl abort. It calls this about once a second even when no data flows,
// so a stop or an acknowledgement can take that long to end a waiting poll.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->interrupt && t->interrupt()) {
        t->interrupted = true;
        return 1;
    }
    return 0;
}

}  // namespace

RelayPushService::RelayPushService(OptionsProvider options, Dispatcher postToGameThread)
    : _provider(std::move(options)), _post(std::move(postToGameThread)) {}

RelayPushService::~RelayPushService() {
    // Joins the worker before the members it uses are destroyed. Resetting the marker afterwards
    // turns closures still queued into no-ops; they test it without locking it, so destruction
    // belongs on the thread that runs them.
    stop();
    _alive.reset();
}

PushService::DependencyStatus RelayPushService::checkDependencies() {
    std::lock_guard lock(_mutex);
    // Options are refreshed only until start(). From then on the worker reads them without the
    // mutex, so they must not change.
    if (!_started && _provider) _options = _provider();
    return _options.baseUrl.empty() || _options.device.empty() ? DependencyStatus::UNAVAILABLE_MISSING
                                                               : DependencyStatus::AVAILABLE;
}

void RelayPushService::fixDependencies(std::function<void()> done) {
    // Nothing to install for a relay: the check's answer is final.
    if (done)
        _post([alive = std::weak_ptr<int>(_alive), done = std::move(done)] {
            if (!alive.expired()) done();
        });
}

void RelayPushService::start(long long lastApplied) {
    std::lock_guard lock(_mutex);
    if (_started || _stopping) return;
    if (_provider) _options = _provider();
    _started = true;
    // A negative position becomes 0, which excludes nothing because parseMessages keeps only
    // positive numbers.
    _after = std::max(0LL, lastApplied);
    _thread = std::thread([this] { run(); });
}

void RelayPushService::acknowledge(long long seq) {
    std::lock_guard lock(_mutex);
    // The highest number wins, since an acknowledgement covers everything below it: with 7
    // pending, a late 5 leaves 7.
    _ackPending = std::max(seq, _ackPending.value_or(seq));
    _wake.notify_all();
}

void RelayPushService::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_all();
    }
    // Joined outside the lock, because the worker needs the mutex to see _stopping and leave. The
    // joinable() test covers a service never started and a second stop().
    if (_thread.joinable()) _thread.join();
}

bool RelayPushService::pause(double seconds) {
    std::unique_lock lock(_mutex);
    // The predicate looks only at _stopping, so neither a spurious wake-up nor an acknowledgement
    // shortens a backoff.
    _wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _stopping; });
    return !_stopping;
}

RelayPushService::Reply RelayPushService::request(const std::string& method, const std::string& url,
                                                  const std::string& body, long timeoutSeconds,
                                                  bool yieldToAck) {
    Reply reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return reply;
    Transfer transfer;
    // A waiting long-poll gives way to an acknowledgement, so an applied message is forgotten by the
    // relay at once rather than when the wait ends.
    transfer.interrupt = [this, yieldToAck] {
        std::lock_guard lock(_mutex);
        // Stopping aborts any request except the final acknowledgement, which run() marks with
        // _flushing.
        return (_stopping && !_flushing) || (yieldToAck && _ackPending.has_value());
    };
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Authorization: " + _options.authorization).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own 3xx status, which ok() rejects.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10'000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutSeconds * 1000L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl leaves progress callbacks off by default; without this onProgress would never run
    // and requests could not be interrupted.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer rather than copying the text, so body has to outlive the
        // perform call.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    reply.interrupted = false;
    // On a transport error, timeout, abort or oversized body the status stays 0, which run() logs
    // as an unreachable relay.
    if (curl_easy_perform(curl) == CURLE_OK && !transfer.tooLarge) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(transfer.body);
    }
    reply.interrupted = transfer.interrupted;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

std::optional<std::string> RelayPushService::parseToken(const std::string& body) {
    std::optional<Json> json = parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto success = json->find("success");
    auto token = json->find("token");
    if (success == json->end() || !success->is_boolean() || !success->get<bool>()) return std::nullopt;
    if (token == json->end() || !token->is_string() || token->get<std::string>().empty()) return std::nullopt;
    return token->get<std::string>();
}

std::optional<std::vector<PushService::Message>> RelayPushService::parseMessages(const std::string& body) {
    std::optional<Json> json = parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto success = json->find("success");
    auto list = json->find("messages");
    if (success == json->end() || !success->is_boolean() || !success->get<bool>()) return std::nullopt;
    if (list == json->end() || !list->is_array()) return std::nullopt;
    std::vector<Message> messages;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        auto seq = entry.find("seq");
        auto data = entry.find("data");
        if (seq == entry.end() || !seq->is_number_integer() || data == entry.end() || !data->is_object())
            continue;
        long long seqValue = 0;
        if (seq->is_number_unsigned()) {
            const std::uint64_t u = seq->get<std::uint64_t>();
            // A value above INT64_MAX, such as 9223372036854775808, does not fit the signed
            // sequence number, so the entry is dropped before the cast.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) continue;
            seqValue = static_cast<long long>(u);
        } else {
            seqValue = seq->get<long long>();
        }
        if (seqValue <= 0) continue;
        Message message;
        message.seq = seqValue;
        bool texts = true;
        for (const auto& [key, value] : data->items()) {
            if (!value.is_string()) {
                // One value that is not text discards the whole message, so receivers never get a
                // partial data map.
                texts = false;
                break;
            }
            message.data[key] = value.get<std::string>();
        }
        if (texts) messages.push_back(std::move(message));
    }
    return messages;
}

void RelayPushService::sendPendingAck() {
    std::optional<long long> upTo;
    {
        std::lock_guard lock(_mutex);
        upTo = _ackPending;
        // Taken out before sending, so an acknowledgement that arrives during the request is
        // stored separately and not lost.
        _ackPending.reset();
    }
    if (!upTo) return;
    const std::string url = _options.baseUrl + "/" + _options.device + "/ack";
    const Reply reply = request("POST", url, "{\"upTo\":" + std::to_string(*upTo) + "}", 10, false);
    if (!reply.ok()) {
        // Kept for the next round; a newer acknowledgement covers this one.
        std::lock_guard lock(_mutex);
        // If 5 failed while 8 arrived, 8 stays pending; if nothing arrived, 5 goes back.
        _ackPending = std::max(*upTo, _ackPending.value_or(*upTo));
    }
}

void RelayPushService::run() {
    double backoff = _options.firstBackoffSeconds;
    auto failed = [&](const char* what) {
        Log::debug("push relay: {}; trying again in {:.0f} s", what, backoff);
        const bool goOn = pause(backoff);
        // Doubles after the wait: with the default options the delays are 1, 2, 4, 8, 16, 32 and
        // then 60 s.
        backoff = std::min(backoff * 2, _options.maxBackoffSeconds);
        return goOn;
    };
    const std::string base = _options.baseUrl + "/" + _options.device;
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping) return;
        }
        const Reply reply = request("POST", base + "/token", "{}", 10, false);
        if (std::optional<std::string> token = reply.ok() ? parseToken(reply.body) : std::nullopt) {
            _post([this, alive = std::weak_ptr<int>(_alive), token = *token] {
                if (!alive.expired()) TokenReceivedEvent.raise(token);
            });
            break;
        }
        if (!failed("no token")) return;
    }
    backoff = _options.firstBackoffSeconds;
    for (;;) {
        // Sent before polling, because a pending acknowledgement would interrupt the poll.
        sendPendingAck();
        long long after = 0;
        {
            std::lock_guard lock(_mutex);
            if (_stopping) break;
            after = _after;
        }
        const std::string url = base + "/messages?after=" + std::to_string(after) +
                                "&wait=" + std::to_string(_options.waitSeconds);
        // The client timeout exceeds the relay's wait by 15 s (25 gives 40), so an empty reply at
        // the end of the wait still arrives in time.
        const Reply reply = request("GET", url, "", _options.waitSeconds + 15, true);
        // Giving way is not a failure, so there is no backoff: the next round sends the
        // acknowledgement or sees the stop.
        if (reply.interrupted) continue;
        std::optional<std::vector<Message>> messages = reply.ok() ? parseMessages(reply.body) : std::nullopt;
        if (!messages) {
            if (!failed(reply.status == 0 ? "relay unreachable" : "unreadable or refused reply")) break;
            continue;
        }
        backoff = _options.firstBackoffSeconds;
        std::sort(messages->begin(), messages->end(),
                  [](const Message& a, const Message& b) { return a.seq < b.seq; });
        for (Message& message : *messages) {
            // Relies on the ascending sort to drop repeats and old messages: with after at 4, a
            // batch of 6, 5, 5, 3 posts 5 and then 6.
            if (message.seq <= after) continue;
            after = message.seq;
            _post([this, alive = std::weak_ptr<int>(_alive), message = std::move(message)] {
                if (!alive.expired()) MessageReceivedEvent.raise(message);
            });
        }
        std::lock_guard lock(_mutex);
        // Moves on once messages are posted, not when they are acknowledged, so later polls of
        // this run do not ask for them again.
        _after = std::max(_after, after);
    }
    // Leaving: what was applied is acknowledged, so the next run is not handed it again.
    {
        std::lock_guard lock(_mutex);
        if (!_ackPending) return;
        // Without this flag the interrupt check would abort the request below, as _stopping is
        // already set. There is one attempt, and stop() waits for it up to the 10 s timeout.
        _flushing = true;
    }
    sendPendingAck();
}

}  // namespace engine
