/*
 * Serves the HTTP routes through which devices fetch and acknowledge push messages and operators
 * queue them. The handlers share one Relay, which checks a request, calls storage and builds the
 * JSON reply. A fetch that finds nothing may become a deferred reply: its poll function repeats
 * the fetch, and its subscribe function enters a wake callback in the in-memory hub, which an
 * admin send calls after queueing. The hub carries only wake-ups; the messages themselves come
 * from storage. settleDeferred drives such a reply on the calling thread by subscribing, waiting,
 * polling and then unsubscribing.
 */
#include "server/push/PushRoutes.h"

#include "server/Log.h"
#include "server/Service.h"
#include "server/storage/Storage.h"
#include "wire/Json.h"

#include <sys/random.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace server {

namespace {

constexpr std::size_t kMaxBody = 1024;
constexpr std::size_t kMaxMessageChars = 200;
// Applied to both signs, so an amount runs from -2147483647 to 2147483647.
constexpr long long kMaxAmount = std::numeric_limits<std::int32_t>::max();

// Waiters of this process by device; a send wakes the device's waiters at once.
class PushHub {
public:
    using Wake = std::function<void()>;
    // Each waiter gets its own id, so several waiters of one device come and go independently. The
    // returned function removes just that entry; it holds a bare pointer to the hub, so whoever
    // keeps it must keep the hub alive until it has been called.
    std::function<void()> subscribe(const std::string& device, Wake wake) {
        std::lock_guard lock(_mutex);
        const long long id = ++_next;
        _waiters[device].emplace(id, std::move(wake));
        return [this, device, id] {
            std::lock_guard lock(_mutex);
            auto it = _waiters.find(device);
            if (it == _waiters.end()) return;
            it->second.erase(id);
            // Dropping the empty inner map keeps _waiters down to devices somebody is waiting on.
            if (it->second.empty()) _waiters.erase(it);
        };
    }
    // Copies the callbacks under the lock and runs them after releasing it, so a wake may itself
    // subscribe or unsubscribe without deadlocking. A copied wake can therefore still run just
    // after its unsubscribe returned, and must own what it touches.
    void notify(const std::string& device) {
        std::vector<Wake> wakes;
        {
            std::lock_guard lock(_mutex);
            auto it = _waiters.find(device);
            if (it == _waiters.end()) return;
            for (auto& [id, wake] : it->second) wakes.push_back(wake);
        }
        for (auto& wake : wakes) wake();
    }

private:
    std::mutex _mutex;
    long long _next = 0;
    std::map<std::string, std::map<long long, Wake>> _waiters;
};

// Wall clock, unlike the steady clock of the long-poll deadlines, because expiry cutoffs must keep
// their meaning across restarts.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Encodes 256 random bits as 43 URL-safe characters without padding: 42 characters take 252 bits
// and the last takes the remaining 4.
std::string freshToken() {
    unsigned char bytes[32];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on from the offset
    // reached.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) throw StorageError("no system randomness for a push token");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char byte : bytes) {
        // At most 4 bits are pending from earlier bytes, so 12 at most now; older bits pushed off
        // the top were already written out.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3F];
        }
    }
    // The 4 leftover bits move up by 2, so the last character ends in two zero bits.
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
    return out;
}

// A whole decimal number of at most 18 digits, nothing else.
std::optional<long long> decimal(std::string_view text) {
    // Eighteen nines stay below the long long maximum of about 9.2e18, so the loop cannot
    // overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Gives nothing for a fraction, a string or a number past the long long range. Without the
// unsigned check, 9223372036854775808 would come out negative.
std::optional<long long> integerField(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return value.get<long long>();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, and only C3
// counts, giving 1.
std::size_t utf8Chars(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

Json messagesJson(const std::vector<PushMessage>& messages) {
    Json list = Json::array();
    for (const PushMessage& message : messages) {
        std::optional<Json> data = wire::parseJson(message.dataJson);
        // Data that does not parse to an object goes out as {}, so the entry keeps its seq and the
        // device can still acknowledge it.
        list.push_back(
            Json{{"seq", message.seq}, {"data", data && data->is_object() ? *data : Json::object()}});
    }
    return list;
}

// Refers to the service without owning it, so the service must outlive it. Must be held by a
// shared_ptr, because messages() calls shared_from_this() to keep the relay and its hub alive for
// a waiting reply.
struct Relay : std::enable_shared_from_this<Relay> {
    Relay(Service& s, PushRelayOptions o) : service(s), options(o) {}

    Service& service;
    PushRelayOptions options;
    PushHub hub;

    long long expiredBefore() const {
        // The default 28 days are 2,419,200,000 ms, more than a 32-bit int holds, hence the
        // widening before the multiplication.
        return nowMs() - static_cast<long long>(options.ttlDays) * 24 * 3600 * 1000;
    }

    Response token(const Request& request, const RouteParams& params) {
        const std::string& device = params.at("device");
        if (auto refused = service.authenticate(request, device)) return *refused;
        // The reply carries the token storage returns rather than the fresh one passed in, so
        // storage decides which token the device has.
        const std::string token = service.storage().registerPushDevice(device, freshToken());
        return Response::ok({{"token", token}});
    }

    // Both parameters are checked before authentication, then the queue is read once. Only an
    // empty result with a wait above 0 leads to a deferred reply.
    Response messages(const Request& request, const RouteParams& params) {
        const std::string device = params.at("device");
        long long after = 0;
        if (auto text = request.queryValue("after")) {
            auto parsed = decimal(*text);
            if (!parsed) return Response::error(400, "after must be a whole number of 0 or more");
            after = *parsed;
        }
        long long wait = 0;
        if (auto text = request.queryValue("wait")) {
            auto parsed = decimal(*text);
            if (!parsed || *parsed > options.maxWaitSeconds)
                return Response::error(400, "wait must be a whole number of seconds from 0 to 30");
            wait = *parsed;
        }
        if (auto refused = service.authenticate(request, device)) return *refused;
        auto found = service.storage().fetchPush(device, after, expiredBefore(), options.maxBatch);
        if (!found.empty() || wait == 0) return Response::ok({{"messages", messagesJson(found)}});

        auto deferred = std::make_shared<DeferredResponse>();
        deferred->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
        // Also covers a message queued between the fetch above and the subscription: its wake
        // finds no waiter, but the next recheck finds the message.
        deferred->recheckSeconds = 1.0;
        auto self = shared_from_this();
        // An empty fetch before the deadline keeps the wait going, so a needless wake costs one
        // query. The final poll answers even with an empty list. The cutoff is computed anew each
        // time, so messages can expire during the wait.
        deferred->poll = [self, device, after](bool final) -> std::optional<Response> {
            auto found = self->service.storage().fetchPush(device, after, self->expiredBefore(),
                                                           self->options.maxBatch);
            if (found.empty() && !final) return std::nullopt;
            return Response::ok({{"messages", messagesJson(found)}});
        };
        deferred->subscribe = [self, device](std::function<void()> wake) {
            return self->hub.subscribe(device, std::move(wake));
        };
        Response response;
        response.deferred = std::move(deferred);
        return response;
    }

    Response ack(const Request& request, const RouteParams& params) {
        const std::string& device = params.at("device");
        if (auto refused = service.authenticate(request, device)) return *refused;
        std::optional<Json> body = wire::parseJson(request.body);
        // The size check refuses extra fields, and contains() must come before the operator[]
        // below, which would insert a null for a missing key.
        if (!body || !body->is_object() || body->size() != 1 || !body->contains("upTo"))
            return Response::error(400, "the body must be {\"upTo\": n}");
        auto upTo = integerField((*body)["upTo"]);
        if (!upTo || *upTo < 0) return Response::error(400, "upTo must be a whole number of 0 or more");
        service.storage().ackPush(device, *upTo, expiredBefore());
        return Response::ok();
    }

    // Checks the whole body before queueing anything, so a refused request changes no queue.
    // Unknown fields are refused too, so a misspelt "allowDebit" is reported instead of ignored.
    Response adminSend(const Request& request, const RouteParams&) {
        std::optional<Json> body = wire::parseJson(request.body);
        if (!body || !body->is_object()) return Response::error(400, "the body must be a JSON object");
        std::optional<std::string> device;
        bool all = false;
        std::string message;
        std::optional<long long> coins, powerups;
        bool allowDebit = false;
        for (const auto& [key, value] : body->items()) {
            if (key == "device" && value.is_string()) {
                device = value.get<std::string>();
            } else if (key == "all" && value.is_boolean()) {
                all = value.get<bool>();
            } else if (key == "message" && value.is_string()) {
                message = value.get<std::string>();
            } else if (key == "coins" && integerField(value)) {
                coins = integerField(value);
            } else if (key == "powerups" && integerField(value)) {
                powerups = integerField(value);
            } else if (key == "allowDebit" && value.is_boolean()) {
                allowDebit = value.get<bool>();
            } else {
                return Response::error(400, "unknown or mistyped field \"" + key + "\"");
            }
        }
        // Equal means both or neither were given; a device together with "all": false passes.
        if (device.has_value() == all) return Response::error(400, "name one device or all of them");
        if (device && !Service::isValidDeviceId(*device)) return Response::error(400, "bad device");
        if (message.empty() && !coins && !powerups)
            return Response::error(400, "give a message, coins or powerups");
        if (utf8Chars(message) > kMaxMessageChars)
            return Response::error(400, "the message is over 200 characters");
        // Each given amount is checked alone: coins of -5 pass only with allowDebit, and
        // allowDebit does not widen the range.
        for (const auto& amount : {coins, powerups}) {
            if (!amount) continue;
            if (*amount > kMaxAmount || *amount < -kMaxAmount)
                return Response::error(400, "amount out of range");
            if (*amount < 0 && !allowDebit) return Response::error(400, "a negative amount needs allowDebit");
        }
        // Amounts travel as decimal strings and absent ones as "0", so {"coins": 50} becomes
        // message "", coins "50", powerups "0".
        const std::string data = wire::dumpJson(Json{{"message", message},
                                                     {"coins", std::to_string(coins.value_or(0))},
                                                     {"powerups", std::to_string(powerups.value_or(0))}});
        Storage& storage = service.storage();
        if (device) {
            long long seq = 0;
            switch (storage.enqueuePush(*device, data, options.maxQueued, expiredBefore(), &seq)) {
                case PushEnqueueResult::QUEUED:
                    // Must follow the enqueue, so that the poll it triggers finds the message in
                    // storage.
                    hub.notify(*device);
                    Log::info("push queued for device {} as seq {}", *device, seq);
                    return Response::ok({{"device", *device}, {"seq", seq}});
                case PushEnqueueResult::NOT_REGISTERED:
                    return Response::error(404, "the device is not registered for push messages");
                case PushEnqueueResult::OPTED_OUT:
                    return Response::error(409, "the player switched push messages off");
                case PushEnqueueResult::QUEUE_FULL: return Response::error(409, "the device's queue is full");
            }
        }
        long long queued = 0, skipped = 0;
        for (const std::string& each : storage.listPushDevices()) {
            // Any result but QUEUED counts as skipped, so one full or opted-out device does not
            // stop the send to the rest.
            if (storage.enqueuePush(each, data, options.maxQueued, expiredBefore()) ==
                PushEnqueueResult::QUEUED) {
                ++queued;
                hub.notify(each);
            } else {
                ++skipped;
            }
        }
        return Response::ok({{"queued", queued}, {"skipped", skipped}});
    }

    Response adminList(const Request& request, const RouteParams&) {
        std::optional<std::string> device;
        if (auto text = request.queryValue("device")) {
            if (!Service::isValidDeviceId(*text)) return Response::error(400, "bad device");
            device = std::string(*text);
        }
        Json list = Json::array();
        // Without a device parameter the filter stays empty. Unlike messages(), no expiry cutoff
        // is passed.
        for (const PushMessage& message : service.storage().listPush(device)) {
            std::optional<Json> data = wire::parseJson(message.dataJson);
            list.push_back(Json{{"device", message.device},
                                {"seq", message.seq},
                                {"data", data ? *data : Json::object()},
                                {"createdAt", message.createdAtMs}});
        }
        return Response::ok({{"messages", list}});
    }
};

}  // namespace

void addPushRoutes(Service& service, PushRelayOptions options) {
    // Shared by the routes and by the long-polls still waiting, whichever goes last.
    auto relay = std::make_shared<Relay>(service, options);
    Router& router = service.router();
    const RouteOptions device{.maxBodyBytes = kMaxBody};
    router.add(
        "POST", "/push/v1/{device}/token",
        [relay](const Request& r, const RouteParams& p) { return relay->token(r, p); }, device);
    router.add(
        "GET", "/push/v1/{device}/messages",
        [relay](const Request& r, const RouteParams& p) { return relay->messages(r, p); }, device);
    router.add(
        "POST", "/push/v1/{device}/ack",
        [relay](const Request& r, const RouteParams& p) { return relay->ack(r, p); }, device);
    const RouteOptions admin{.maxBodyBytes = 4 * 1024, .admin = true};
    router.add(
        "POST", "/admin/push",
        [relay](const Request& r, const RouteParams& p) { return relay->adminSend(r, p); }, admin);
    router.add(
        "GET", "/admin/push",
        [relay](const Request& r, const RouteParams& p) { return relay->adminList(r, p); }, admin);
}

// Returns a response without a deferred part unchanged. The outer loop runs again if a poll's
// answer is itself deferred.
Response settleDeferred(Response response) {
    while (response.deferred) {
        std::shared_ptr<DeferredResponse> deferred = std::move(response.deferred);
        // A send may call the wake just after the wait has ended: it only touches this shared state.
        struct Signal {
            std::mutex mutex;
            std::condition_variable woken;
            bool wake = false;
        };
        auto signal = std::make_shared<Signal>();
        auto unsubscribe = deferred->subscribe([signal] {
            std::lock_guard lock(signal->mutex);
            signal->wake = true;
            signal->woken.notify_all();
        });
        std::mutex& mutex = signal->mutex;
        std::condition_variable& woken = signal->woken;
        bool& wake = signal->wake;
        for (;;) {
            // Once the deadline has passed, poll(true) must return a reply; otherwise the loop
            // would repeat without waiting.
            bool final = std::chrono::steady_clock::now() >= deferred->deadline;
            if (!final) {
                std::unique_lock lock(mutex);
                auto until = deferred->deadline;
                // With a recheck of 1 second and 30 left, the wait lasts at most 1 second; with
                // 0.4 left, the deadline comes first.
                if (deferred->recheckSeconds > 0)
                    until =
                        std::min(until, std::chrono::steady_clock::now() +
                                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(deferred->recheckSeconds)));
                woken.wait_until(lock, until, [&] { return wake; });
                // Cleared before the poll, so a wake arriving during it is kept and ends the next
                // wait at once.
                wake = false;
                final = std::chrono::steady_clock::now() >= deferred->deadline;
            }
            if (std::optional<Response> ready = deferred->poll(final)) {
                response = std::move(*ready);
                break;
            }
        }
        // Runs while `deferred` is still held, since its closures may be what keeps the hub alive.
        unsubscribe();
    }
    return response;
}

}  // namespace server
