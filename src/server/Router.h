#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

using Json = nlohmann::ordered_json;
// Ordered by name with heterogeneous lookup, so `find("platform")` needs no temporary string.
using StringMap = std::map<std::string, std::string, std::less<>>;
// Values of the {name} segments of the matched pattern.
using RouteParams = StringMap;

// One HTTP request as the routes see it: no sockets, no Beast types. The HTTP front builds it from the
// wire; tests and the fuzzer build it with Request::make.
struct Request {
    std::string method;
    // The request target exactly as received ("/games/Velmora%20Keno/users/abc/?platform=android").
    std::string target;
    // Percent-decoded path segments, split at "/" before decoding (an encoded "%2F" stays inside its
    // segment). "/a/b/" gives {"a", "b", ""}: the trailing empty segment is kept here; route matching
    // ignores it.
    std::vector<std::string> path;
    // Percent-decoded query parameters ("+" is a space); the first of repeated names wins.
    StringMap query;
    // Header names lower-case.
    StringMap headers;
    std::string body;
    // The peer's IP address as text.
    std::string clientAddress;
    // The target's percent-encoding was malformed; the service answers 400 without routing.
    bool malformedTarget = false;
    // The route the head reached, kept by the front when it matched the head for its body limit
    // (Service::routeHead), so that a request is matched once. Its index in Router::routes(), or none.
    struct Routed {
        std::optional<std::size_t> route;
        RouteParams params;
        bool pathMatchedOtherMethod = false;
    };
    std::optional<Routed> routed;

    // Fills `path` and `query` from `target`. A raw space in the target is taken as it is.
    static Request make(std::string method, std::string target, StringMap headers = {}, std::string body = {},
                        std::string clientAddress = "127.0.0.1");

    // Empty when absent; `lowerCaseName` must be lower-case.
    std::string_view header(std::string_view lowerCaseName) const;
    std::optional<std::string_view> queryValue(std::string_view name) const;
};

struct DeferredResponse;

// A reply: JSON unless `text` is set (the metrics page).
struct Response {
    int status = 200;
    Json body = Json::object();
    std::optional<std::string> text;
    std::string contentType = "application/json";
    // Extra reply headers ("Retry-After", "Allow"); Content-Type and Content-Length are set by the front.
    StringMap headers;
    // Set by a route whose answer is not ready yet (a long-poll): the front waits without holding a
    // storage worker and sends what the deferred poll finally gives instead of this reply.
    std::shared_ptr<DeferredResponse> deferred;

    // {"success": true} followed by the fields of `fields` (an object) in their order.
    static Response ok(const Json& fields = Json::object());
    // {"success": false, "error": message}.
    static Response error(int status, std::string_view message);
    static Response plain(int status, std::string text, std::string contentType);

    // The bytes sent on the wire.
    std::string serializedBody() const;
};

// A reply a route gives later. The front waits until `deadline`, waking early when `subscribe`'s wake
// is called (from any thread) and every `recheckSeconds`; after each wait it runs `poll` on the storage
// pool, which gives the reply when it has one and always when `final` is true.
struct DeferredResponse {
    std::chrono::steady_clock::time_point deadline;
    double recheckSeconds = 1.0;
    std::function<std::optional<Response>(bool final)> poll;
    // Registers a wake; the returned function unregisters it.
    std::function<std::function<void()>(std::function<void()> wake)> subscribe;
};

using Handler = std::function<Response(const Request&, const RouteParams&)>;

struct RouteOptions {
    // Larger bodies are refused with 413 before they are read.
    std::size_t maxBodyBytes = 64 * 1024;
    // The route needs "Authorization: Bearer <admin token>". With no admin token configured such routes
    // answer 404, as if they did not exist; a wrong or missing token answers 401. The check is done by
    // the service before the handler runs, in constant time.
    bool admin = false;
    // The body is bytes (a picture), not text: the service's text check skips it.
    bool binaryBody = false;
    // The handler never blocks and never calls Storage (it answers from memory): the HTTP front runs it
    // on the socket thread instead of handing it to the storage pool and back.
    bool onSocketThread = false;
};

// Routes by method and path pattern. A pattern is a "/"-separated list of literal segments and
// "{name}" captures, e.g. "/admin/profiles/{device}" or "/games/Velmora Keno/users/{device}/"; a
// capture matches one whole decoded segment, which may be empty. A trailing "/" is optional on both
// the pattern and the request, so "/admin/inbox" also answers "/admin/inbox/".
//
// Handlers run on the storage pool, off the socket threads, and may call Storage directly (unless
// their route says `onSocketThread`). A handler
// that throws StorageError gets a 500 {"success":false,"error":"storage error"}; any other exception a
// 500 "internal error". Handlers never see a request whose body exceeds their limit.
class Router {
public:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;
        Handler handler;
        RouteOptions options;
    };

    struct Match {
        const Route* route = nullptr;
        RouteParams params;
        // Some route has this path but not this method: the caller answers 405 rather than 404.
        bool pathMatchedOtherMethod = false;
    };

    // Registering the same method and pattern twice replaces the earlier route.
    void add(std::string method, std::string_view pattern, Handler handler, RouteOptions options = {});

    // `route` is null when nothing matched.
    Match match(std::string_view method, const std::vector<std::string>& path) const;

    const std::vector<Route>& routes() const { return _routes; }

private:
    std::vector<Route> _routes;
};

// Splits at "/" and percent-decodes each segment. False on a malformed escape ("%", "%2", "%zz") or an
// encoded NUL; `out` is then unspecified.
bool decodePath(std::string_view path, std::vector<std::string>& out);
// Decodes one component; `plusIsSpace` for query strings.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace server
