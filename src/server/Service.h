#pragma once

#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Router.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace server {

class Storage;
enum class PutResult : int;
struct StoredProfile;

struct ServiceOptions {
    // Empty: every admin route answers 404. Never logged.
    std::string adminToken;
    RateLimit deviceRate{20, 40};
    RateLimit addressRate{100, 200};
    // Push relay messages not delivered within this many days are dropped.
    int pushTtlDays = 28;
    // How long one request may wait on the database in all; past it the request answers 503.
    std::chrono::milliseconds storageBudget{3000};
    // Monotonic seconds for the rate limits; null uses the steady clock. Tests install their own.
    std::function<double()> clock;
};

// The whole request handling of the game server without sockets: routing, authentication, rate
// limits, validation, storage and metrics. The HTTP front calls handle() on the storage pool; tests
// and the fuzzer call it directly. Thread-safe.
//
// Order of checks: malformed target (400), client-address rate limit (429), routing (404/405), body
// limit (413), text the database cannot hold (400), admin token for admin routes (404 when none
// configured, 401), then the route: device id (400), failed-secret budget of the address (429), device
// secret (401, charged to the address), device rate limit (429), body (400), storage (503 past the
// storage budget).
class Service {
public:
    // The game's path prefix; the client percent-encodes the space, the router sees it decoded.
    static constexpr std::string_view GAME_PREFIX = "/games/Velmora Keno";
    // Device ids on the game routes are what the game makes: letters, digits and "-_.~", at most this
    // long. Anything else is refused: ids end up in log lines, URLs and operator tools.
    static constexpr std::size_t MAX_DEVICE_ID = 128;
    // Deeper request bodies are refused before parsing: nobody sends them, and printing or copying a
    // document recurses once per level.
    static constexpr int MAX_JSON_DEPTH = 64;

    explicit Service(Storage& storage, ServiceOptions options = {});

    Response handle(const Request& request);

    // Where handleAsync runs the part of a request that may wait on storage: on the storage pool, `reads`
    // for GET and HEAD.
    using Runner = std::function<void(bool reads, std::function<void()> work)>;
    using Reply = std::function<void(Response)>;
    // The answer handle() gives, without waiting on storage in the calling thread: what needs no storage
    // is checked here, a route's storage work is handed to `run`, and a profile save is queued in
    // storage, holding no thread while it waits for its commit. Returns the reply when it is ready at
    // once; otherwise `done` gets it later, exactly once, from another thread. The work
    // still under way shares `request`, and may outlive the caller.
    std::optional<Response> handleAsync(std::shared_ptr<const Request> request, const Runner& run, Reply done);

    // The body limit of the route `head` reaches (the default limit when none does), so the front can
    // refuse an oversized body with 413 before reading it. Only method and path are looked at.
    std::size_t bodyLimit(const Request& head) const;
    // The same, and the match is kept in `head`, so that handling it does not match it again.
    std::size_t routeHead(Request& head) const;

    // Other modules (the admin routes) register here before the server starts.
    Router& router() { return _router; }
    Metrics& metrics() { return _metrics; }
    Storage& storage() { return _storage; }
    bool adminEnabled() const { return !_options.adminToken.empty(); }

    // One analytics upload: at most this many lines, each at most ANALYTICS_LINE_LIMIT bytes.
    static constexpr std::size_t MAX_ANALYTICS_EVENTS = 500;
    static constexpr std::size_t ANALYTICS_LIMIT = 256 * 1024;

    // The device checks of the game routes (id, rate limit, secret), for routes registered from outside.
    std::optional<Response> authenticate(const Request& request, const std::string& device) {
        return authenticateDevice(request, device);
    }

    // For admin handlers that name a device: printable ASCII, at most MAX_DEVICE_ID long.
    static bool isValidDeviceId(std::string_view device);
    // What the game routes take: the form the game makes its ids in.
    static bool isGameDeviceId(std::string_view device);

private:
    // The checks before a route's handler (see the order above); fills `match`. Null: go on.
    std::optional<Response> admit(const Request& request, Router::Match& match);
    // The handler, its failures turned into replies.
    Response invoke(const Router::Route& route, const Request& request, const RouteParams& params);
    Response storageFailureReply(const Router::Route& route, std::exception_ptr failure);
    void record(const Request& request, const Router::Route* route, int status,
                std::chrono::steady_clock::time_point started);
    // Null when the device may go on; otherwise the reply (400 bad id, 429, 401). With `needsStorage`,
    // the secret is checked from memory only; when only the database can tell, *needsStorage is set and
    // nothing is charged.
    std::optional<Response> authenticateDevice(const Request& request, const std::string& device,
                                               bool* needsStorage = nullptr);
    bool checkAdmin(const Request& request) const;
    double now() const;

    Response getProfile(const Request& request, const RouteParams& params);
    std::optional<Response> queueProfileRead(const std::shared_ptr<const Request>& request, const RouteParams& params,
                                             const Runner& run, Reply done);
    // The restore's reply from what storage holds.
    Response profileReply(const std::string& device, const std::optional<StoredProfile>& stored);
    Response putProfile(const Request& request, const RouteParams& params);
    struct ProfileSavePlan;
    // The body read and checked, ready to store; or the refusal.
    std::variant<Response, std::shared_ptr<ProfileSavePlan>> planProfileSave(const Request& request,
                                                                             const std::string& device);
    Response afterProfileSave(ProfileSavePlan& plan, PutResult result);
    // Whether afterProfileSave writes more (gifts acknowledged, an update rewarded).
    static bool needsStorageAfterSave(const ProfileSavePlan& plan, PutResult result);
    std::optional<Response> queueProfileSave(const std::shared_ptr<const Request>& request, const RouteParams& params,
                                             const Runner& run, Reply done);
    // What a save keeps of the copy it replaces.
    struct ReplacedCopy {
        std::optional<std::string> loyaltyStartDate;
        std::optional<long long> version;

        // Null: a first save.
        static ReplacedCopy of(const std::string* stored);
    };
    // The loyalty start date of a first save.
    static std::string todayUtc();
    // `claimedText` is the document's "claimedBroadcasts": a JSON array of ids as text.
    void acknowledgeClaimedBroadcasts(const std::string& device, const std::string& claimedText);
    Response putPurchase(const Request& request, const RouteParams& params);
    Response postAnalytics(const Request& request, const RouteParams& params);
    Response getBroadcast(const Request& request, const RouteParams& params);
    Response postSupportMessage(const Request& request, const RouteParams& params);
    Response putAccount(const Request& request, const RouteParams& params);
    Response getVersionAction(const Request& request, const RouteParams& params);
    Response getChallenges(const Request& request, const RouteParams& params);
    Response getHealth(const Request& request, const RouteParams& params);
    Response getMetrics(const Request& request, const RouteParams& params);

    Storage& _storage;
    ServiceOptions _options;
    Router _router;
    // The profile save's place in the router, which the queued path takes.
    std::size_t _putProfileRouteIndex = 0;
    std::size_t _getProfileRouteIndex = 0;
    Metrics _metrics;
    RateLimiter _deviceLimiter;
    RateLimiter _addressLimiter;
    // Wrong or missing device secrets, by client address: guessing costs the guesser, not the device.
    RateLimiter _failedSecretLimiter;
};

}  // namespace server
