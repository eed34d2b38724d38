/*
 * Answers the game's HTTP requests from Storage, from admission to the logged reply. handle does
 * all of it in the caller's thread; handleAsync returns a reply that is ready at once and
 * otherwise passes one to a callback later. Both run admit, then the route's work, then record,
 * and they share the rate limiters and metrics. Device routes call authenticateDevice before
 * touching a device's data. Profile reads and saves also have a queued form that shares its reply
 * and planning code with the blocking one, so a change to that code must suit both.
 */
#include "server/Service.h"

#include "server/Log.h"
#include "server/ProfileUpload.h"
#include "server/Sha256.h"
#include "server/StoredDocument.h"
#include "server/admin/AdminRoutes.h"
#include "server/RewardedUpdate.h"
#include "server/push/PushRoutes.h"
#include "server/storage/Storage.h"
#include "server/storage/StorageBudget.h"
#include "server/TextCheck.h"
#include "wire/Broadcast.h"
#include "wire/Json.h"
#include "wire/ProfileDocument.h"
#include "wire/VersionCheckAction.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <variant>

namespace server {

namespace {

// Body caps in bytes, passed to the routes below; bodyLimit and routeHead report them from the
// head alone and admit checks them again on the body.
constexpr std::size_t PROFILE_LIMIT = 64 * 1024;
constexpr std::size_t PURCHASE_LIMIT = 8 * 1024;
constexpr std::size_t SUPPORT_LIMIT = 16 * 1024;
constexpr std::size_t ACCOUNT_LIMIT = 8 * 1024;
// Nothing the client GETs carries a body.
constexpr std::size_t GET_LIMIT = 4 * 1024;
constexpr std::size_t DEFAULT_LIMIT = 64 * 1024;
constexpr std::size_t MAX_PLATFORM = 64;
// A version number is the version text without its points; 18 digits always fit a long long.
constexpr std::size_t MAX_VERSION_DIGITS = 18;
// The device secret is 32 random bytes in base64url without padding: 43 characters. Longer secrets are
// fine; shorter ones would be guessable.
constexpr std::size_t MIN_SECRET = 43;
constexpr std::size_t MAX_SECRET = 256;

// A client can send any method name, so unknown ones share the label "other" and the set of metric
// labels stays bounded. The result views a literal and does not depend on the request.
std::string_view methodLabel(std::string_view method) {
    for (std::string_view known : {"GET", "PUT", "POST", "DELETE", "HEAD", "PATCH", "OPTIONS"}) {
        if (method == known) return known;
    }
    return "other";
}

// Counts open brackets outside strings without parsing, so that a deeply nested text is refused
// before the parser sees it. With maxDepth 2, "[[1]]" passes and "[[[" is refused at its third
// bracket. Well-formedness is left to the parser.
bool nestsDeeperThan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Stored texts were checked on the way in (the admin API allows deeper challenge sets); the bound only
// keeps a damaged row from recursing without end.
constexpr int STORED_JSON_DEPTH = 512;

std::optional<Json> parseJson(std::string_view text, int maxDepth = Service::MAX_JSON_DEPTH) {
    if (nestsDeeperThan(text, maxDepth)) return std::nullopt;
    // The null is the unused callback; false makes a syntax error give a discarded value instead
    // of throwing.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

enum class Kind { STRING, BOOL, INTEGER, NUMBER, OBJECT };

bool hasKind(const Json& value, Kind kind) {
    switch (kind) {
        case Kind::STRING: return value.is_string();
        case Kind::BOOL: return value.is_boolean();
        case Kind::NUMBER: return value.is_number();
        case Kind::OBJECT: return value.is_object();
        case Kind::INTEGER:
            if (value.is_number_integer()) return true;
            if (!value.is_number_float()) return false;
            {
                // A whole number may arrive as a float: 3.0 passes and 3.5 does not. The bound
                // lies just under 2^53, past which a double no longer holds every whole number.
                double d = value.get<double>();
                return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
            }
    }
    return false;
}

// Keys the record knows must have their type when present; other keys are carried along.
bool knownKeysHaveTypes(const Json& object, std::initializer_list<std::pair<const char*, Kind>> fields) {
    for (const auto& [key, kind] : fields) {
        auto it = object.find(key);
        // A key present with null has the wrong type and fails. On a value that is not an object,
        // find gives end() and every check would pass, so callers make sure of an object first.
        if (it != object.end() && !hasKind(*it, kind)) return false;
    }
    return true;
}

// Missing and wrongly typed both give an empty text; a caller that must tell absent from empty
// asks contains first, as putAccount does.
std::string stringField(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole number that fits a long long; the profile's revision and version numbers.
std::optional<long long> wholeNumber(const Json& value) {
    // is_number_integer is true for unsigned values too, so these are handled first: 2^63 fits the
    // unsigned type but would come out negative as a long long.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Casting a double outside the range of long long is undefined; 9.0e18 is below 2^63,
        // about 9.22e18.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

// Digits only: "135" gives 135, while "1.3.5", "-1" and an empty text give nothing. The length cap
// is what keeps the multiplication from overflowing.
std::optional<long long> versionNumber(std::string_view text) {
    if (text.empty() || text.size() > MAX_VERSION_DIGITS) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isPrintableToken(std::string_view text, std::size_t maxSize) {
    if (text.empty() || text.size() > maxSize) return false;
    for (unsigned char c : text) {
        if (c < 0x21 || c == 0x7F) return false;
    }
    return true;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The credential after `scheme` in an Authorization header ("Device abc", "Bearer xyz").
std::optional<std::string_view> credential(std::string_view header, std::string_view scheme) {
    // For "Device  abc " the scheme ends at the first space and the value is "abc". The result is
    // a view into the header, so the request has to outlive it.
    auto space = header.find(' ');
    if (space == std::string_view::npos || !equalsIgnoreCase(header.substr(0, space), scheme))
        return std::nullopt;
    std::string_view value = header.substr(space + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    return value;
}

bool isDeviceSecret(std::string_view token) {
    if (token.size() < MIN_SECRET || token.size() > MAX_SECRET) return false;
    for (char c : token) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

// Gifts land in the client's int counters.
int clampToInt(long long value) {
    // 3000000000 becomes 2147483647; a plain cast could turn it negative.
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Response unauthorized() {
    return Response::error(401, "unauthorized");
}

Response tooManyRequests() {
    Response response = Response::error(429, "rate limited");
    response.headers.emplace("Retry-After", "1");
    return response;
}

Response badJson() {
    return Response::error(400, "bad json");
}
Response wrongTypes() {
    return Response::error(400, "wrong types");
}

}  // namespace

// Members are initialised in the order the class declares them, so _options has to be declared
// ahead of the limiters that read their rates from it. The game routes are registered first, and
// as the router takes the first fit they go ahead of a different pattern added later.
Service::Service(Storage& storage, ServiceOptions options)
    : _storage(storage),
      _options(std::move(options)),
      _deviceLimiter(_options.deviceRate),
      _addressLimiter(_options.addressRate),
      _failedSecretLimiter(_options.deviceRate) {
    auto bind = [this](Response (Service::*method)(const Request&, const RouteParams&)) {
        return [this, method](const Request& request, const RouteParams& params) {
            return (this->*method)(request, params);
        };
    };
    const std::string game(GAME_PREFIX);
    _router.add("GET", game + "/users/{device}/", bind(&Service::getProfile), {GET_LIMIT});
    _router.add("PUT", game + "/users/{device}/", bind(&Service::putProfile), {PROFILE_LIMIT});
    _router.add("PUT", game + "/purchases/{device}/", bind(&Service::putPurchase), {PURCHASE_LIMIT});
    _router.add("POST", game + "/analytics/{device}/", bind(&Service::postAnalytics), {ANALYTICS_LIMIT});
    _router.add("GET", game + "/broadcasts/{device}/", bind(&Service::getBroadcast), {GET_LIMIT});
    _router.add("POST", game + "/messages/", bind(&Service::postSupportMessage), {SUPPORT_LIMIT});
    _router.add("PUT", game + "/messages/{device}", bind(&Service::putAccount), {ACCOUNT_LIMIT});
    _router.add("GET", game + "/versions/{version}/", bind(&Service::getVersionAction), {GET_LIMIT});
    _router.add("GET", game + "/challenges/{version}/", bind(&Service::getChallenges), {GET_LIMIT});
    _router.add("GET", "/healthz", bind(&Service::getHealth), {GET_LIMIT});
    _router.add("GET", "/metrics", bind(&Service::getMetrics), {GET_LIMIT});
    addAdminRoutes(_router, _storage);
    addPushRoutes(*this, {.ttlDays = _options.pushTtlDays});
    // Indices are kept rather than pointers because the router's vector may move its routes when
    // it grows. The literal path must still resolve to the route registered above under
    // GAME_PREFIX: a null route would make the subtraction meaningless.
    const Router::Route* save = _router.match("PUT", {"games", "Velmora Keno", "users", "device", ""}).route;
    _putProfileRouteIndex = static_cast<std::size_t>(save - _router.routes().data());
    const Router::Route* restore = _router.match("GET", {"games", "Velmora Keno", "users", "device", ""}).route;
    _getProfileRouteIndex = static_cast<std::size_t>(restore - _router.routes().data());
}

double Service::now() const {
    if (_options.clock) return _options.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Service::isValidDeviceId(std::string_view device) {
    if (device.empty() || device.size() > MAX_DEVICE_ID) return false;
    for (unsigned char c : device) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// The set authenticateDevice accepts: letters, digits and "-_.~", the characters a URL carries
// without escaping.
bool Service::isGameDeviceId(std::string_view device) {
    if (device.empty() || device.size() > MAX_DEVICE_ID) return false;
    for (char c : device) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.' || c == '~';
        if (!ok) return false;
    }
    return true;
}

std::size_t Service::bodyLimit(const Request& head) const {
    if (head.malformedTarget) return DEFAULT_LIMIT;
    Router::Match match = _router.match(head.method, head.path);
    return match.route ? match.route->options.maxBodyBytes : DEFAULT_LIMIT;
}

// A head that reached no route is recorded as well, with an empty index, so admit need not match
// again to choose between 404 and 405. A malformed target leaves `routed` unset; admit refuses it
// before looking there.
std::size_t Service::routeHead(Request& head) const {
    if (head.malformedTarget) return DEFAULT_LIMIT;
    Router::Match match = _router.match(head.method, head.path);
    Request::Routed& routed = head.routed.emplace();
    routed.pathMatchedOtherMethod = match.pathMatchedOtherMethod;
    if (!match.route) return DEFAULT_LIMIT;
    routed.route = static_cast<std::size_t>(match.route - _router.routes().data());
    routed.params = std::move(match.params);
    return match.route->options.maxBodyBytes;
}

Response Service::handle(const Request& request) {
    auto started = std::chrono::steady_clock::now();
    StorageBudget::Scope budget(_options.storageBudget);
    // Set from inside the lambda so that record can label the reply even when it is a refusal; it
    // points into the router's list, not into the local match.
    const Router::Route* route = nullptr;
    Response response = [&] {
        Router::Match match;
        std::optional<Response> refused = admit(request, match);
        route = match.route;
        if (refused) return std::move(*refused);
        return invoke(*route, request, match.params);
    }();
    record(request, route, response.status, started);
    return response;
}

// There are two ways to answer: a returned reply is final and `done` is not called for it, while
// nullopt means `done` gets the reply later, possibly on another thread. Returned replies are
// recorded here, later ones by the wrapper around `done`.
std::optional<Response> Service::handleAsync(std::shared_ptr<const Request> shared, const Runner& run, Reply done) {
    const Request& request = *shared;
    auto started = std::chrono::steady_clock::now();
    Router::Match match;
    if (auto refused = admit(request, match)) {
        record(request, match.route, refused->status, started);
        return refused;
    }
    const Router::Route& route = *match.route;
    if (route.options.onSocketThread) {
        Response response = invoke(route, request, match.params);
        record(request, &route, response.status, started);
        return response;
    }
    // `started` is taken along, so the recorded time includes the wait in the queue. `shared`
    // keeps the request alive until then; `route` is a reference into the router's list, so no
    // route may be added while a request is under way.
    Reply recorded = [this, shared, &route, started, done = std::move(done)](Response response) {
        record(*shared, &route, response.status, started);
        done(std::move(response));
    };
    if (&route == &_router.routes()[_getProfileRouteIndex]) {
        std::optional<Response> now;
        // invoke is not around this call, so whatever the checks or the queueing throw is turned
        // here into the reply invoke would give.
        try {
            now = queueProfileRead(shared, match.params, run, recorded);
        } catch (...) {
            now = storageFailureReply(route, std::current_exception());
        }
        if (now) record(request, &route, now->status, started);
        return now;
    }
    if (&route == &_router.routes()[_putProfileRouteIndex]) {
        std::optional<Response> now;
        try {
            now = queueProfileSave(shared, match.params, run, recorded);
        } catch (...) {
            now = storageFailureReply(route, std::current_exception());
        }
        if (now) record(request, &route, now->status, started);
        return now;
    }
    bool reads = request.method == "GET";
    // The budget scope opens inside the job, so it covers the handler's run and not the time spent
    // waiting for a worker.
    run(reads, [this, shared, &route, params = std::move(match.params), recorded = std::move(recorded)] {
        StorageBudget::Scope budget(_options.storageBudget);
        recorded(invoke(route, *shared, params));
    });
    return std::nullopt;
}

// Runs the checks in a fixed order and fills `match` on the way, so the caller can label a refusal
// with its route. A malformed target is answered before the address is charged; unknown paths do
// count against the address, since the limiter comes ahead of matching. Nullopt means accepted,
// and then match.route is not null.
std::optional<Response> Service::admit(const Request& request, Router::Match& match) {
    if (request.malformedTarget) return Response::error(400, "bad path");
    if (!_addressLimiter.allow(request.clientAddress, now())) {
        _metrics.rateLimited(false);
        return tooManyRequests();
    }
    // A request whose head went through routeHead is matched already; one made directly, without
    // `routed`, is matched here.
    if (request.routed) {
        const Request::Routed& routed = *request.routed;
        match.route = routed.route ? &_router.routes()[*routed.route] : nullptr;
        match.params = routed.params;
        match.pathMatchedOtherMethod = routed.pathMatchedOtherMethod;
    } else {
        match = _router.match(request.method, request.path);
    }
    if (!match.route) {
        if (!match.pathMatchedOtherMethod) return Response::error(404, "not found");
        return Response::error(405, "method not allowed");
    }
    const Router::Route& route = *match.route;
    if (request.body.size() > route.options.maxBodyBytes) return Response::error(413, "body too large");
    if (!storableText(request, !route.options.binaryBody)) return Response::error(400, "text the server cannot store");
    if (route.options.admin) {
        // Without a token the live-ops API does not exist, rather than being one guess away.
        if (!adminEnabled()) return Response::error(404, "not found");
        if (!checkAdmin(request)) return unauthorized();
    }
    return std::nullopt;
}

// Labels by the route's pattern, not the path: a device id in the path would make a new metric
// series per device, and it stays out of this log line.
void Service::record(const Request& request, const Router::Route* route, int status,
                     std::chrono::steady_clock::time_point started) {
    std::string_view routeLabel = route ? std::string_view(route->pattern) : std::string_view("unmatched");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    _metrics.observe(routeLabel, methodLabel(request.method), status, seconds);
    Log::info("{} {} {} {} {:.1f}ms", request.clientAddress, methodLabel(request.method), routeLabel, status,
              seconds * 1000.0);
}

Response Service::invoke(const Router::Route& route, const Request& request, const RouteParams& params) {
    try {
        return route.handler(request, params);
    } catch (...) {
        return storageFailureReply(route, std::current_exception());
    }
}

// Takes an exception_ptr so that a failure handed over by a storage callback gets the same reply
// as one caught in a handler. Rethrowing sorts it by type: catch clauses are tried in order, so
// the storage types must stay ahead of std::exception. The pointer must not be null. Details go to
// the log and the client gets a fixed text.
Response Service::storageFailureReply(const Router::Route& route, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StorageBusy& e) {
        _metrics.storageError();
        Log::warn("storage busy on {}: {}", route.pattern, e.what());
        Response busy = Response::error(503, "storage busy");
        busy.headers.emplace("Retry-After", "2");
        return busy;
    } catch (const StorageError& e) {
        _metrics.storageError();
        Log::error("storage error on {}: {}", route.pattern, e.what());
        return Response::error(500, "storage error");
    } catch (const std::exception& e) {
        Log::error("internal error on {}: {}", route.pattern, e.what());
        return Response::error(500, "internal error");
    } catch (...) {
        Log::error("internal error on {}", route.pattern);
        return Response::error(500, "internal error");
    }
}

bool Service::checkAdmin(const Request& request) const {
    auto token = credential(request.header("authorization"), "Bearer");
    if (!token) return false;
    // Hashing both sides gives equal lengths, so the comparison time says nothing about the token.
    return constantTimeEqual(Sha256::of(*token), Sha256::of(_options.adminToken));
}

// Nullopt means one of two things: accepted, or, with `needsStorage` given and now true, not
// decided yet. A caller passing the pointer has to test the flag before it goes on. In the
// undecided case no limiter has been charged here, so the blocking handler can repeat the whole
// check without charging a request twice. Without the pointer the secret is looked up in this
// call.
std::optional<Response> Service::authenticateDevice(const Request& request, const std::string& device,
                                                    bool* needsStorage) {
    if (!isGameDeviceId(device)) return Response::error(400, "bad device");
    // Guessing is throttled by the guesser's address; a device's own bucket is only charged once its
    // secret is proven, so knowing a device id is not enough to keep its owner at 429.
    if (!_failedSecretLimiter.available(request.clientAddress, now())) {
        _metrics.rateLimited(false);
        return tooManyRequests();
    }
    auto refuse = [&] {
        // Called for its charge alone; the answer is 401 whether or not the bucket had room.
        _failedSecretLimiter.allow(request.clientAddress, now());
        return unauthorized();
    };
    auto token = credential(request.header("authorization"), "Device");
    if (!token || !isDeviceSecret(*token)) return refuse();
    SecretHash hash = Sha256::of(*token);
    std::optional<SecretCheck> known;
    if (needsStorage) {
        known = _storage.checkKnownSecret(device, hash);
        if (!known) {
            *needsStorage = true;
            return std::nullopt;
        }
    }
    // BOUND and MATCH both go on: a device without a secret yet is bound to the one it shows. A
    // mismatch costs the sender's address, not the device's bucket.
    switch (known ? *known : _storage.bindOrCheckSecret(device, hash)) {
        case SecretCheck::BOUND: Log::debug("device {} bound its secret", device); break;
        case SecretCheck::MATCH: break;
        case SecretCheck::MISMATCH: Log::warn("wrong secret for device {}", device); return refuse();
    }
    if (!_deviceLimiter.allow(device, now())) {
        _metrics.rateLimited(true);
        return tooManyRequests();
    }
    return std::nullopt;
}

Response Service::getProfile(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    return profileReply(device, _storage.getProfile(device));
}

// Has three ends: a refusal returned at once, the whole blocking handler sent to the runner when
// the secret has to be looked up, or a read queued with Storage. The jobs copy `device` and
// `params`, because the caller's match may be gone by the time they run.
std::optional<Response> Service::queueProfileRead(const std::shared_ptr<const Request>& shared,
                                                  const RouteParams& params, const Runner& run, Reply done) {
    const Request& request = *shared;
    const std::string& device = params.at("device");
    bool needsStorage = false;
    if (auto refused = authenticateDevice(request, device, &needsStorage)) return *refused;
    const Router::Route& route = _router.routes()[_getProfileRouteIndex];
    auto blocking = [this, shared, &route, params, done] {
        StorageBudget::Scope budget(_options.storageBudget);
        done(invoke(route, *shared, params));
    };
    if (needsStorage) {
        run(true, blocking);
        return std::nullopt;
    }
    StorageBudget::Scope budget(_options.storageBudget);
    auto reply = [this, &route, device, done](std::optional<StoredProfile> stored, std::exception_ptr failure) {
        if (failure) {
            done(storageFailureReply(route, failure));
            return;
        }
        done(profileReply(device, stored));
    };
    // A false return has to mean that `reply` will not be called, or `done` would run twice.
    if (!_storage.queueProfileRead(device, reply)) {
        // This storage reads only in its caller's thread. The device is checked and charged already:
        // going through the route again would charge its rate bucket twice for one restore.
        run(true, [this, &route, device, done] {
            StorageBudget::Scope later(_options.storageBudget);
            Response response;
            try {
                response = profileReply(device, _storage.getProfile(device));
            } catch (...) {
                response = storageFailureReply(route, std::current_exception());
            }
            done(std::move(response));
        });
    }
    return std::nullopt;
}

// For a stored {"forcePush":false,"plays":7} with the flag set, the quick path keeps ,"plays":7}
// and builds {"success":true,"player":{"forcePush":true,"plays":7}}. The kept part includes the
// document's own closing brace, so the last one appended closes the outer object.
Response Service::profileReply(const std::string& device, const std::optional<StoredProfile>& stored) {
    if (!stored) return Response::error(404, "no profile");
    // The flag lives beside the document; the client's merge reads it from inside. The stored text is
    // the server's own print of a checked document, so it is sent as it stands with the flag set,
    // instead of being parsed and printed again per restore.
    const std::string_view prefix = "{\"success\":true,\"player\":";
    const std::string_view flag = stored->forcePush ? "true" : "false";
    std::string body;
    // The game writes the flag first, so the stored text nearly always starts with it: then only that
    // value is swapped, without walking the 3 KB behind it.
    if (auto rest = StoredDocument::afterLeadingFlag(stored->documentJson, "forcePush")) {
        body.reserve(prefix.size() + stored->documentJson.size() + 8);
        body.append(prefix).append("{\"forcePush\":").append(flag).append(*rest).append("}");
        return Response::plain(200, std::move(body), "application/json");
    }
    // Taken when the flag is not in front. No result means the row cannot be read as an object,
    // which is no mistake of the device's, hence 500.
    auto player = StoredDocument::withField(stored->documentJson, "forcePush", flag);
    if (!player) {
        _metrics.storageError();
        Log::error("stored profile of device {} is not a JSON object", device);
        return Response::error(500, "storage error");
    }
    body.reserve(player->size() + 32);
    body.append(prefix).append(*player).append("}");
    return Response::plain(200, std::move(body), "application/json");
}

// A save between reading its body and the stored copy's verdict. Kept together, and at one address,
// because a queued save finishes on another thread after the route has returned.
struct Service::ProfileSavePlan {
    std::string device;
    // What is stored and what the size bound applies to.
    std::string printed;
    // The document's "plays"; 0 when it has none.
    long long revision = 0;
    bool carriesForcePush = false;
    std::optional<long long> version;
    // A JSON array of broadcast ids as text, such as "[12,15]"; empty when the save lists none.
    std::string claimedBroadcasts;
    // The date a first save gets; a later one keeps the stored copy's (see finish).
    std::string today;
    // The body read the quick way, or else parsed whole.
    std::optional<ProfileUpload> upload;
    std::optional<Json> document;
    // Filled by `finish`, so it is empty until Storage has called that.
    ReplacedCopy replaced;
    // Kept alive for the save that outlives its route's call.
    std::shared_ptr<const Request> request;
    // Judged against the stored copy in the save's own transaction: the date it keeps and the version
    // it had are read there, so a save in between cannot slip past either.
    Storage::FinishDocument finish;

    // The document with a loyalty start date.
    std::string printWith(const std::string& date) {
        // May run twice for one save, with today's date while planning and with the stored date in
        // the transaction, so printing must leave the source reusable.
        if (upload) return upload->print(date);
        (*document)["loyaltyStartDate"] = date;
        return document->dump();
    }
};

// Gives a refusal or a plan ready to store, without calling Storage, so it can run before the save
// is queued. The plan is held by shared_ptr because `finish` points back into it and because a
// queued save outlives this call.
std::variant<Response, std::shared_ptr<Service::ProfileSavePlan>> Service::planProfileSave(
    const Request& request, const std::string& device) {
    // The reason goes back to the sender only: it can quote a value from the body, which is never
    // logged.
    auto refusedFor = [](std::string reason) {
        Response refused = wrongTypes();
        refused.body["message"] = std::move(reason);
        return refused;
    };
    auto plan = std::make_shared<ProfileSavePlan>();
    plan->device = device;
    plan->today = todayUtc();
    // The quick reader may give nothing for a body; the full parse below then decides whether the
    // body is wrong, and why.
    plan->upload = ProfileUpload::read(request.body, MAX_JSON_DEPTH);
    if (plan->upload) {
        plan->revision = plan->upload->revision;
        plan->carriesForcePush = plan->upload->carriesForcePush;
        plan->version = plan->upload->version;
        plan->claimedBroadcasts = std::move(plan->upload->claimedBroadcasts);
    } else {
        plan->document = parseJson(request.body);
        if (!plan->document) return badJson();
        Json& document = *plan->document;
        std::string problem;
        if (!wire::validateProfileDocumentKeys(document, problem)) return refusedFor(problem);
        if (auto plays = document.find("plays"); plays != document.end()) {
            auto value = wholeNumber(*plays);
            if (!value) return wrongTypes();
            plan->revision = *value;
        }
        plan->carriesForcePush = document.value("forcePush", false);
        // The flag is kept beside the document, not in it; profileReply writes the current value
        // in on the way out.
        if (document.contains("forcePush")) document["forcePush"] = false;
        if (auto found = document.find("version"); found != document.end() && found->is_number_integer())
            plan->version = found->get<long long>();
        plan->claimedBroadcasts = stringField(document, "claimedBroadcasts");
    }
    plan->printed = plan->printWith(plan->today);
    if (plan->printed.size() > wire::kMaxProfileDocumentBytes) {
        return refusedFor(fmt::format("the profile document is {} bytes; at most {} are taken",
                                      plan->printed.size(), wire::kMaxProfileDocumentBytes));
    }
    // A plain pointer, because `finish` is a member of the plan: holding the shared_ptr there
    // would form a cycle and the plan would never be freed. Whoever runs the save has to keep the
    // plan alive until it ends.
    ProfileSavePlan* raw = plan.get();
    plan->finish = [raw](const std::string* stored, std::string& toStore) {
        raw->replaced = ReplacedCopy::of(stored);
        // A first save has no stored date and keeps the text printed with today's. `today` holds
        // seconds, so a later save is normally printed again with the stored date.
        if (raw->replaced.loyaltyStartDate && *raw->replaced.loyaltyStartDate != raw->today)
            toStore = raw->printWith(*raw->replaced.loyaltyStartDate);
    };
    return plan;
}

// Foretells whether afterProfileSave will go to Storage, so its conditions must follow those of
// acknowledgeClaimedBroadcasts and RewardedUpdate::grant. Version 130 replaced by 135 gives true,
// 135 by 135 false unless gifts are claimed. It reads plan.replaced and so is valid only after
// `finish` has run.
bool Service::needsStorageAfterSave(const ProfileSavePlan& plan, PutResult result) {
    return result == PutResult::STORED &&
           (!plan.claimedBroadcasts.empty() ||
            (plan.version && plan.replaced.version && *plan.replaced.version < *plan.version));
}

Response Service::afterProfileSave(ProfileSavePlan& plan, PutResult result) {
    switch (result) {
        case PutResult::STORED:
            // Only a stored save acknowledges: a refused copy, and the gifts in it, are about to be
            // replaced by the server's.
            acknowledgeClaimedBroadcasts(plan.device, plan.claimedBroadcasts);
            if (plan.version) RewardedUpdate::grant(_storage, plan.device, plan.replaced.version, *plan.version);
            return Response::ok();
        // Refused copies answer with HTTP 200 and "success": false: the request itself was in
        // order, and the body tells the client its copy was not taken.
        case PutResult::STALE:
        case PutResult::PUSH_PENDING: return Response::error(200, "stale revision");
    }
    return Response::error(500, "internal error");
}

// The blocking form: handle reaches it through the route, and so does queueProfileSave when the
// secret must be looked up first.
Response Service::putProfile(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    auto planned = planProfileSave(request, device);
    if (auto* refused = std::get_if<Response>(&planned)) return std::move(*refused);
    ProfileSavePlan& plan = *std::get<std::shared_ptr<ProfileSavePlan>>(planned);
    PutResult result = _storage.putProfile(device, plan.printed, plan.revision, plan.carriesForcePush, plan.finish);
    return afterProfileSave(plan, result);
}

// Has the same three ends as queueProfileRead. Planning happens in the calling thread once the
// secret is accepted, so a bad body is refused without ever being queued. `blocking` starts again
// from the route, which is right only while nothing has been charged.
std::optional<Response> Service::queueProfileSave(const std::shared_ptr<const Request>& shared,
                                                  const RouteParams& params, const Runner& run, Reply done) {
    const Request& request = *shared;
    const std::string& device = params.at("device");
    bool needsStorage = false;
    if (auto refused = authenticateDevice(request, device, &needsStorage)) return *refused;
    auto blocking = [this, shared, params, done] {
        StorageBudget::Scope budget(_options.storageBudget);
        done(invoke(_router.routes()[_putProfileRouteIndex], *shared, params));
    };
    // A device this server has not seen since it started: its secret is read from the database first,
    // which is the storage pool's to wait on.
    if (needsStorage) {
        run(false, blocking);
        return std::nullopt;
    }
    auto planned = planProfileSave(request, device);
    if (auto* refused = std::get_if<Response>(&planned)) return std::move(*refused);
    std::shared_ptr<ProfileSavePlan> plan = std::get<std::shared_ptr<ProfileSavePlan>>(std::move(planned));
    // The quick reading points into the body, which the save needs until it is written.
    plan->request = shared;
    StorageBudget::Scope budget(_options.storageBudget);
    // The callback holds `plan`, and through it the request, until the verdict is in; `finish`
    // relies on that.
    bool queued = _storage.queueProfile(
        plan->device, plan->printed, plan->revision, plan->carriesForcePush, plan->finish,
        [this, plan, run, done](PutResult result, std::exception_ptr failure) {
            if (failure) {
                done(storageFailureReply(_router.routes()[_putProfileRouteIndex], failure));
                return;
            }
            // The gifts and the update reward are further writes: not on the thread that commits
            // everyone's saves.
            if (needsStorageAfterSave(*plan, result)) {
                run(false, [this, plan, result, done] {
                    StorageBudget::Scope later(_options.storageBudget);
                    Response reply;
                    // These jobs do not go through invoke, so they map their own exceptions.
                    try {
                        reply = afterProfileSave(*plan, result);
                    } catch (...) {
                        reply = storageFailureReply(_router.routes()[_putProfileRouteIndex], std::current_exception());
                    }
                    done(std::move(reply));
                });
                return;
            }
            // Here afterProfileSave makes no Storage call: no gifts are claimed and no version has
            // risen, or the copy was refused.
            done(afterProfileSave(*plan, result));
        });
    if (!queued) {
        // This storage saves only in its caller's thread; the secret is known, so nothing is charged
        // twice on the way.
        run(false, [this, plan, done] {
            StorageBudget::Scope later(_options.storageBudget);
            Response reply;
            try {
                PutResult result =
                    _storage.putProfile(plan->device, plan->printed, plan->revision, plan->carriesForcePush, plan->finish);
                reply = afterProfileSave(*plan, result);
            } catch (...) {
                reply = storageFailureReply(_router.routes()[_putProfileRouteIndex], std::current_exception());
            }
            done(std::move(reply));
        });
    }
    return std::nullopt;
}

void Service::acknowledgeClaimedBroadcasts(const std::string& device, const std::string& claimedText) {
    if (claimedText.empty()) return;
    auto claimed = parseJson(claimedText);
    // The save is stored by now, so an unreadable list is dropped without an error. From
    // [12,15.0,"x",-3] the ids 12 and 15 are taken.
    if (!claimed || !claimed->is_array()) return;
    std::vector<long long> ids;
    for (const Json& id : *claimed) {
        if (auto value = wholeNumber(id); value && *value > 0) ids.push_back(*value);
    }
    if (int fresh = _storage.acknowledgeBroadcasts(device, ids); fresh > 0)
        Log::info("device {} saved {} broadcast gifts", device, fresh);
}

Service::ReplacedCopy Service::ReplacedCopy::of(const std::string* stored) {
    ReplacedCopy copy;
    // A null pointer means that the device had no stored copy: a first save.
    if (!stored) return copy;
    // Both values in one pass over the stored text, which stops once it has them (the game writes them
    // near the front), without parsing anything else. This runs inside the save's transaction.
    bool seenDate = false;
    bool seenVersion = false;
    StoredDocument::visitFields(*stored, [&](const StoredDocument::Field& field) {
        std::string_view raw =
            std::string_view(*stored).substr(field.valueBegin, field.valueEnd - field.valueBegin);
        if (field.key == "loyaltyStartDate" && !seenDate) {
            seenDate = true;
            // The start date is the server's: set by a device's first save, kept by every later one
            // whatever the device sends.
            if (auto value = parseJson(raw);
                value && value->is_string() && !value->get<std::string>().empty())
                copy.loyaltyStartDate = value->get<std::string>();
        } else if (field.key == "version" && !seenVersion) {
            // Marked before the value is judged: the first occurrence of a key decides, even when
            // its value is unusable.
            seenVersion = true;
            if (auto value = parseJson(raw); value && value->is_number_integer())
                copy.version = value->get<long long>();
        }
        // False ends the walk once both keys were seen.
        return !(seenDate && seenVersion);
    });
    return copy;
}

std::string Service::todayUtc() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // 20 characters and the terminator, well inside the buffer; the time of day is kept although
    // the name speaks of a day.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Response Service::putPurchase(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    auto purchase = parseJson(request.body);
    if (!purchase) return badJson();
    if (!purchase->is_object() || !knownKeysHaveTypes(*purchase, {{"order_number", Kind::STRING},
                                                                  {"purchased", Kind::STRING},
                                                                  {"qty", Kind::INTEGER},
                                                                  {"cost", Kind::NUMBER},
                                                                  {"hacked", Kind::BOOL}})) {
        return wrongTypes();
    }
    std::string orderNumber = stringField(*purchase, "order_number");
    // The order number is what makes a retry recognisable, so it is required; a new and a repeated
    // purchase both answer success. Keys not listed above are stored as they came.
    if (orderNumber.empty()) return Response::error(400, "missing order_number");
    if (!_storage.recordPurchase(device, orderNumber, purchase->dump())) {
        // The store retries until it hears success; the repeat is expected and already counted.
        Log::debug("purchase from device {} was already recorded", device);
    }
    return Response::ok();
}

Response Service::getBroadcast(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;

    // Everything else is read before the claim: once claimed, a failure would lose the gift.
    Json fields = Json::object();
    // The three texts are always present, empty when unknown. A profile takes precedence: the
    // account is asked only when there is no profile at all, not when a field in it is missing.
    fields["showName"] = "";
    fields["email"] = "";
    fields["optIn"] = "";
    if (auto profile = _storage.getProfile(device)) {
        auto document = parseJson(profile->documentJson, STORED_JSON_DEPTH);
        if (document && document->is_object()) {
            fields["showName"] = stringField(*document, "username");
            fields["email"] = stringField(*document, "email");
            auto optIn = document->find("optIn");
            if (optIn != document->end() && optIn->is_boolean())
                fields["optIn"] = optIn->get<bool>() ? "1" : "0";
        }
    } else if (auto account = _storage.getAccount(device)) {
        fields["showName"] = account->name;
        fields["email"] = account->email;
        fields["optIn"] = account->optIn;
    }

    // Offered until the device's save lists it as claimed: a device killed before saving the gift gets
    // it again, and the id in its profile keeps it from being credited twice.
    if (auto broadcast = _storage.offerBroadcast(device)) {
        wire::Broadcast offered = wire::Broadcast::withGift(broadcast->message, clampToInt(broadcast->coins),
                                                            clampToInt(broadcast->powerups));
        // The id has to go along: the client's save lists it and acknowledgeClaimedBroadcasts
        // passes it back to Storage.
        offered.id = broadcast->id;
        fields["broadcast"] = wire::toJson(offered);
        Log::info("device {} was offered broadcast {}", device, broadcast->id);
    }
    return Response::ok(fields);
}

Response Service::postSupportMessage(const Request& request, const RouteParams&) {
    auto message = parseJson(request.body);
    if (!message) return badJson();
    if (!message->is_object() || !knownKeysHaveTypes(*message, {{"id", Kind::STRING},
                                                                {"name", Kind::STRING},
                                                                {"email", Kind::STRING},
                                                                {"msg", Kind::STRING},
                                                                {"isOstra", Kind::BOOL}})) {
        return wrongTypes();
    }
    // The device id is in the body here, not in the path, so parsing has to come before
    // authentication. A missing id becomes an empty text and is refused as a bad device.
    std::string device = stringField(*message, "id");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    long long id =
        _storage.addSupportMessage(device, stringField(*message, "name"), stringField(*message, "email"),
                                   stringField(*message, "msg"), message->dump());
    Log::info("support message {} from device {}", id, device);
    return Response::ok();
}

Response Service::putAccount(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    auto body = parseJson(request.body);
    if (!body) return badJson();
    if (!body->is_object() || !knownKeysHaveTypes(*body, {{"name", Kind::STRING},
                                                          {"dname", Kind::STRING},
                                                          {"email", Kind::STRING},
                                                          {"optIn", Kind::STRING},
                                                          {"push_notif", Kind::OBJECT}})) {
        return wrongTypes();
    }
    // A named local, so that `push` can refer to it for the rest of the function; without
    // "push_notif" every lookup in it finds nothing.
    const Json noPush = Json::object();
    auto pushIt = body->find("push_notif");
    const Json& push = pushIt != body->end() ? *pushIt : noPush;
    if (!knownKeysHaveTypes(push,
                            {{"token", Kind::STRING}, {"opt_out", Kind::BOOL}, {"extra", Kind::BOOL}})) {
        return wrongTypes();
    }

    AccountUpdate update;
    // Token registration sends name, e-mail and opt-in all empty: it means "not given", not "erase".
    // A real update always carries an opt-in of "0" or "1", so an e-mail can still be cleared.
    bool identityGiven = !stringField(*body, "name").empty() || !stringField(*body, "email").empty() ||
                         !stringField(*body, "optIn").empty();
    // With an opt-in of "0" and an empty e-mail this holds, and the empty e-mail is passed on as a
    // change; with all three empty none is.
    if (identityGiven) {
        if (body->contains("name")) update.name = stringField(*body, "name");
        if (body->contains("email")) update.email = stringField(*body, "email");
        if (body->contains("optIn")) update.optIn = stringField(*body, "optIn");
    }
    if (body->contains("dname")) update.deviceName = stringField(*body, "dname");
    if (push.contains("token")) update.pushToken = stringField(push, "token");
    if (auto optOut = push.find("opt_out"); optOut != push.end()) update.pushOptOut = optOut->get<bool>();
    _storage.updateAccount(device, update);
    return Response::ok();
}

Response Service::getVersionAction(const Request& request, const RouteParams& params) {
    auto version = versionNumber(params.at("version"));
    if (!version) return Response::error(400, "bad version");
    auto platform = request.queryValue("platform");
    if (!platform || !isPrintableToken(*platform, MAX_PLATFORM)) return Response::error(400, "bad platform");

    // Most severe first: a build below several thresholds gets the strongest action that applies.
    using wire::VersionCheckAction;
    VersionCheckAction action = VersionCheckAction::UP_TO_DATE;
    if (auto rules = _storage.getVersionRules(std::string(*platform))) {
        // With thresholds of 100, 130 and 140 for force, reward and recommend, version 95 is
        // forced, 120 is offered the reward, 135 gets the recommendation and 140 nothing. The
        // reward threshold is the one RewardedUpdate::grant checks when a save raises the version.
        if (rules->forceBelow && *version < *rules->forceBelow) {
            action = VersionCheckAction::FORCE_UPDATE;
        } else if (rules->rewardedBelow && *version < *rules->rewardedBelow) {
            action = VersionCheckAction::OFFER_REWARDED_UPDATE;
        } else if (rules->recommendBelow && *version < *rules->recommendBelow) {
            action = VersionCheckAction::RECOMMEND_UPDATE;
        }
    }
    Json fields = Json::object();
    // The enum's number goes over the wire, so renumbering it would change what clients read.
    fields["versionAction"] = static_cast<int>(action);
    return Response::ok(fields);
}

Response Service::getChallenges(const Request& request, const RouteParams& params) {
    auto version = versionNumber(params.at("version"));
    if (!version) return Response::error(400, "bad version");
    auto drafts = request.queryValue("drafts");
    bool includeDrafts = drafts && (*drafts == "true" || *drafts == "1");

    Json fields = Json::object();
    // No matching set is a normal answer: success with an empty version and an empty list.
    fields["version"] = "";
    fields["challenges"] = Json::array();
    if (auto set = _storage.getChallenges(*version, includeDrafts)) {
        auto challenges = parseJson(set->challengesJson, STORED_JSON_DEPTH);
        // A damaged row is reported as a failure, so that it is not mistaken for an empty set.
        if (!challenges || !challenges->is_array()) {
            _metrics.storageError();
            Log::error("challenge set {} is not a JSON array", set->id);
            return Response::error(500, "storage error");
        }
        fields["version"] = set->versionText;
        fields["challenges"] = std::move(*challenges);
    }
    return Response::ok(fields);
}

Response Service::getHealth(const Request&, const RouteParams&) {
    if (!_storage.healthCheck()) {
        _metrics.storageError();
        return Response::error(503, "storage unavailable");
    }
    Json fields = Json::object();
    fields["storage"] = "ok";
    return Response::ok(fields);
}

Response Service::getMetrics(const Request&, const RouteParams&) {
    // The content type of Prometheus's text format; being plain text, the reply bypasses the JSON
    // body.
    return Response::plain(200, _metrics.render(), "text/plain; version=0.0.4; charset=utf-8");
}

}  // namespace server
